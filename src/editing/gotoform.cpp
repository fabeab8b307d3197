// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/gotoform.h"

#include "platform/ButtonKeys.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/PlatformError.h"
#include "platform/RichEdit.h"
#include "platform/WindowPlacement.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <iterator>

namespace editing {

namespace {

constexpr QSize OuterSize(265, 134);

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

// A whole number in decimal: an optional sign, then digits only, within int.
// No blanks and no hex prefixes, so what the box shows is what is meant.
int toLineNumber(const QString& text)
{
    QStringView digits(text);
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+'))
        digits = digits.mid(1);
    bool ok = !digits.isEmpty() && allDigits(digits);
    const int value = ok ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw platform::PlatformError(
            QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// A key press that would type its text, as opposed to an editing key (whose
// text is a control character) or a shortcut such as Ctrl+V.
bool typesText(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty() || text.front().category() == QChar::Other_Control)
        return false;
    const Qt::KeyboardModifiers chord =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl+Alt is AltGr on Windows keyboards, which types.
    return !(chord & (Qt::ControlModifier | Qt::MetaModifier)) ||
           chord == (Qt::ControlModifier | Qt::AltModifier);
}

QString digitsOf(const QString& text)
{
    QString result;
    std::copy_if(text.begin(), text.end(), std::back_inserter(result), isDigit);
    return result;
}

} // namespace

TfrmGoto::TfrmGoto(platform::Dialogs& dialogs, std::function<platform::RichEdit*()> activeEditor,
                   QWidget* mainWindow)
    : QDialog(mainWindow), m_dialogs(dialogs), m_activeEditor(std::move(activeEditor)),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmGoto"));
    setWindowTitle(QStringLiteral("Go To Line"));

    auto* label = new QLabel(QStringLiteral("Enter Line Number:"), this);
    label->setObjectName(QStringLiteral("lblLineNumber"));
    QFont labelFont = label->font();
    labelFont.setPointSize(10);
    label->setFont(labelFont);

    editLine = new QLineEdit(this);
    editLine->setMaxLength(5);
    // Only typing is filtered, not a validator: a pasted text goes in as it is
    // and Go reports it when it is not a number.
    editLine->installEventFilter(this);
    label->setBuddy(editLine);

    btnGo = new QPushButton(QStringLiteral("Go To Line"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    editLine->setObjectName(QStringLiteral("editLine"));
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    for (QPushButton* button : {btnGo, btnCancel}) {
        platform::pressOnlyWhenFocused(button);
    }
    connect(btnGo, &QPushButton::clicked, this, &TfrmGoto::btnGoClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGoto::btnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGo);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(editLine);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(editLine, btnGo);
    setTabOrder(btnGo, btnCancel);
    resize(OuterSize);
}

void TfrmGoto::showFromCommand()
{
    platform::centerOnWindow(this, m_mainWindow);
    // As on entering any edit box: the text left from last time is selected,
    // so typing replaces it.
    editLine->setFocus();
    editLine->selectAll();
    m_dialogs.execModal(*this);
}

void TfrmGoto::btnGoClick()
{
    platform::guarded(m_dialogs, this, [this] {
        platform::RichEdit* editor = m_activeEditor();
        const int line = toLineNumber(editLine->text());
        if (editor) {
            // Line numbers count from 1; 0 asks for the caret's own line (-1),
            // and a line that does not exist gives -1 as well. The lowest int
            // has no predecessor but is no line either.
            const int displayLine = line == INT_MIN ? INT_MIN : line - 1;
            const qsizetype start = editor->lineIndex(displayLine);
            if (start < 0 && displayLine > 0) {
                // Past the last line: the start of the last line, found from
                // the end, without laying out the lines on the way there.
                editor->setSelStart(editor->textLength());
                editor->setSelStart(editor->lineIndex(-1));
            } else {
                editor->setSelStart(start);
            }
        }
        editLine->clear();
        if (editor)
            editor->setFocus();
        accept();
    });
}

void TfrmGoto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // 265 by 134 is the window's outer size, frame and title bar included.
    if (const QWindow* window = windowHandle())
        resize(OuterSize.shrunkBy(window->frameMargins()));
}

void TfrmGoto::btnCancelClick()
{
    reject();
}

bool TfrmGoto::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editLine) {
        if (event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (typesText(key) && !allDigits(key.text()))
                return true;
        } else if (event->type() == QEvent::InputMethod) {
            // Text composed by an input method is typed text too.
            auto& input = static_cast<QInputMethodEvent&>(*event);
            if (!allDigits(input.commitString()))
                input.setCommitString(digitsOf(input.commitString()), input.replacementStart(),
                                      input.replacementLength());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGoto::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Esc; this dialog has no cancel button.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

} // namespace editing
