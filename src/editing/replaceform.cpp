// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/replaceform.h"

#include "platform/ButtonKeys.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/WindowPlacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace editing {

namespace {

// testFlag only requires Ctrl to be held, so Ctrl+Shift+V or Ctrl+Alt+V also count as Ctrl+V.
bool isCtrlV(const QKeyEvent& key)
{
    return key.key() == Qt::Key_V && key.modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

TfrmReplace::TfrmReplace(platform::Dialogs& dialogs,
                         std::function<platform::RichEdit*()> activeEditor, QWidget* mainWindow)
    // A dialog, so a screen reader announces it as one. A tool window owned by
    // the main window stays above it without staying on top of everything: a
    // modal window opened from the main window (Go To) must come above it.
    : QDialog(mainWindow, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dialogs(dialogs), m_activeEditor(std::move(activeEditor)), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    // Hiding it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The window size is fixed and every child below is placed at absolute coordinates, so moving
    // a control means editing its geometry by hand.
    setFixedSize(380, 169);

    auto* findLabel = new QLabel(QStringLiteral("Text To Find:"), this);
    findLabel->setGeometry(8, 8, 84, 21);
    Find = new QLineEdit(this);
    Find->setGeometry(96, 8, 185, 21);
    findLabel->setBuddy(Find);

    auto* replaceLabel = new QLabel(QStringLiteral("Replace With:"), this);
    replaceLabel->setGeometry(8, 40, 84, 21);
    Replace = new QLineEdit(this);
    Replace->setGeometry(96, 40, 185, 21);
    replaceLabel->setBuddy(Replace);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("grpOptions"));
    options->setGeometry(8, 80, 129, 81);
    checkMatchCase = new QCheckBox(QStringLiteral("Case Sensitive"), options);
    checkMatchCase->setGeometry(8, 24, 117, 17);
    checkWholeWord = new QCheckBox(QStringLiteral("Whole Word Only"), options);
    checkWholeWord->setGeometry(8, 48, 117, 17);

    Origin = new QGroupBox(QStringLiteral("Origin"), this);
    Origin->setGeometry(152, 80, 129, 81);
    // The ids matter. 0 is Top of File and 1 is Cursor Position, and btnFindClick and
    // btnReplaceAllClick test checkedId() against 0.
    m_originItems = new QButtonGroup(this);
    auto* topOfFile = new QRadioButton(QStringLiteral("Top of File"), Origin);
    topOfFile->setObjectName(QStringLiteral("OriginTopOfFile"));
    topOfFile->setGeometry(8, 24, 117, 17);
    auto* cursorPosition = new QRadioButton(QStringLiteral("Cursor Position"), Origin);
    cursorPosition->setObjectName(QStringLiteral("OriginCursorPosition"));
    cursorPosition->setGeometry(8, 48, 117, 17);
    m_originItems->addButton(topOfFile, 0);
    m_originItems->addButton(cursorPosition, 1);
    // Top of File is the origin until the user picks another. The choice is kept between showings
    // because the window is only hidden.
    topOfFile->setChecked(true);

    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnFindNext = new QPushButton(QStringLiteral("Find Next"), this);
    btnReplace = new QPushButton(QStringLiteral("Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);

    Find->setObjectName(QStringLiteral("Find"));
    Replace->setObjectName(QStringLiteral("Replace"));
    checkMatchCase->setObjectName(QStringLiteral("checkMatchCase"));
    checkWholeWord->setObjectName(QStringLiteral("checkWholeWord"));
    Origin->setObjectName(QStringLiteral("Origin"));
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    btnClose->setObjectName(QStringLiteral("btnClose"));

    // Each button's handler runs inside platform::guarded with m_dialogs and this window. The
    // member pointer is captured by value, so the connection outlives the wire lambda.
    const auto wire = [this](QPushButton* button, void (TfrmReplace::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] {
            platform::guarded(m_dialogs, this, [&] { (this->*handler)(); });
        });
    };
    // Buttons are 25 pixels high and placed 32 apart in one column, at tops 8, 40, 72, 104 and
    // 136.
    int top = 8;
    for (QPushButton* button : {btnFind, btnFindNext, btnReplace, btnReplaceAll, btnClose}) {
        button->setGeometry(296, top, 75, 25);
        top += 32;
        platform::pressOnlyWhenFocused(button);
    }
    wire(btnFind, &TfrmReplace::btnFindClick);
    wire(btnFindNext, &TfrmReplace::btnFindNextClick);
    wire(btnReplace, &TfrmReplace::btnReplaceClick);
    wire(btnReplaceAll, &TfrmReplace::btnReplaceAllClick);
    wire(btnClose, &TfrmReplace::btnCloseClick);
    // Find Next, Replace and Replace All stay grey until a Find succeeds.
    setFollowUpsEnabled(false);

    // Both boxes are filtered so that eventFilter can hand Ctrl+V to the paste on release.
    Find->installEventFilter(this);
    Replace->installEventFilter(this);

    // Each widget's Tab goes to the next one in this array, from Find down to Close.
    QWidget* order[] = {Find,       Replace,        checkMatchCase, checkWholeWord,
                        topOfFile,  cursorPosition, btnFind,        btnFindNext,
                        btnReplace, btnReplaceAll,  btnClose};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmReplace::showFromCommand()
{
    // Only an opening greys the follow-up buttons: a search under way
    // survives the tray hiding and showing the window again.
    platform::showModeless(this, m_mainWindow, [this] { FormShow(); });
}

void TfrmReplace::setFollowUpsEnabled(bool enabled)
{
    btnFindNext->setEnabled(enabled);
    btnReplace->setEnabled(enabled);
    btnReplaceAll->setEnabled(enabled);
}

// The search covers from start to the end of the text. For example, with a text length of 100 and
// start 40, 60 characters are searched. A result of -1 means no hit and leaves the selection
// untouched. On a hit, the main window is activated and the editor focused before the match is
// selected.
bool TfrmReplace::findFrom(platform::RichEdit* editor, qsizetype start)
{
    const QString text = Find->text();
    const qsizetype found =
        editor->findText(text, start, editor->textLength() - start, checkMatchCase->isChecked(),
                         checkWholeWord->isChecked());
    if (found == -1)
        return false;
    m_mainWindow->activateWindow();
    editor->setFocus();
    editor->select(found, text.size());
    return true;
}

// With Top of File the search starts at 0. Otherwise it starts just past the selection: a
// selection at 10 of length 3 starts the search at 13, so the current hit is not found again. Only
// a hit enables the follow-up buttons.
void TfrmReplace::btnFindClick()
{
    platform::RichEdit* editor = m_activeEditor();
    if (!editor)
        return;
    const qsizetype start =
        m_originItems->checkedId() == 0 ? 0 : editor->selStart() + editor->selLength();
    if (!findFrom(editor, start)) {
        m_dialogs.messageBox(this, QStringLiteral("The text could not be found in the document."),
                             QStringLiteral("Not Found"), platform::Dialogs::Buttons::Ok,
                             platform::Dialogs::Icon::None);
        return;
    }
    setFollowUpsEnabled(true);
}

// Find Next ignores the origin and always continues after the current selection. Running out of
// hits shows the message and greys the follow-ups until the next successful Find.
void TfrmReplace::btnFindNextClick()
{
    platform::RichEdit* editor = m_activeEditor();
    if (!editor)
        return;
    if (!findFrom(editor, editor->selStart() + editor->selLength())) {
        m_dialogs.messageBox(
            this, QStringLiteral("No more instances of the search string have been found."),
            QStringLiteral("Not Found"), platform::Dialogs::Buttons::Ok,
            platform::Dialogs::Icon::None);
        setFollowUpsEnabled(false);
    }
}

// Does not search. It replaces whatever is selected with the Replace text, so Find or Find Next is
// what selects the hit beforehand. An empty selection does nothing.
void TfrmReplace::btnReplaceClick()
{
    platform::RichEdit* editor = m_activeEditor();
    if (!editor || editor->selLength() <= 0)
        return;
    m_mainWindow->activateWindow();
    editor->setFocus();
    editor->setSelText(Replace->text());
}

// Unlike Find, the cursor origin starts at the selection's start. With a selection from 10 to 13,
// replacing begins at 10. Afterwards the follow-ups are greyed, since the selection no longer
// marks a hit.
void TfrmReplace::btnReplaceAllClick()
{
    platform::RichEdit* editor = m_activeEditor();
    if (!editor)
        return;
    // From the cursor, a hit that is selected is replaced too.
    const qsizetype start = m_originItems->checkedId() == 0 ? 0 : editor->selStart();
    editor->replaceAll(Find->text(), Replace->text(), start, checkMatchCase->isChecked(),
                       checkWholeWord->isChecked());
    setFollowUpsEnabled(false);
}

// Both boxes are emptied, and the window is only hidden, so the origin and check boxes keep their
// state for the next showing.
void TfrmReplace::btnCloseClick()
{
    Find->clear();
    Replace->clear();
    hide();
}

void TfrmReplace::FormShow()
{
    setFollowUpsEnabled(false);
}

// Despite its name, this is called on key release from eventFilter. Only Ctrl+V pastes; every
// other released key is ignored.
void TfrmReplace::FindKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_V && shift.testFlag(Qt::ControlModifier))
        Find->paste();
}

void TfrmReplace::ReplaceKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_V && shift.testFlag(Qt::ControlModifier))
        Replace->paste();
}

bool TfrmReplace::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Events for any other watched object, and other event types on the boxes, go straight to
    // QDialog.
    if (watched == Find || watched == Replace) {
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            // Ctrl+V pastes on its release. The press belongs to the main
            // window's application-wide Paste, so the box must neither claim
            // the shortcut nor paste on the press itself.
            auto& key = static_cast<QKeyEvent&>(*event);
            if (isCtrlV(key)) {
                if (type == QEvent::KeyPress)
                    key.accept();
                return true;
            }
        } else if (type == QEvent::KeyRelease) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            // A held key repeats its release on some systems; it was let go once.
            if (!key.isAutoRepeat()) {
                if (watched == Find)
                    FindKeyDown(key.key(), key.modifiers());
                else
                    ReplaceKeyDown(key.key(), key.modifiers());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Esc is swallowed, so the window closes only through Close or its title bar button.
void TfrmReplace::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Esc; this window has no cancel button.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

} // namespace editing
