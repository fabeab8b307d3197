// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestMain.h"

#include "editing/gotoform.h"
#include "editing/replaceform.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "ScriptedDialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;
using platform::RichEdit;
using Buttons = platform::Dialogs::Buttons;
using Icon = platform::Dialogs::Icon;

namespace {

// Replace All as the user sees it, step by step through the editor's public
// calls: the result the fast path must reproduce exactly.
qsizetype replaceAllStepByStep(RichEdit& edit, const QString& find, const QString& replacement,
                               qsizetype start, bool matchCase, bool wholeWord)
{
    // The loop's increment raises count only after a replacement, so count ends as the number of
    // replacements made.
    qsizetype count = 0;
    for (qsizetype from = start;; ++count) {
        // Searches from `from` to the current end; the length is worked out again each round
        // because every replacement changes the text's length.
        const qsizetype hit =
            edit.findText(find, from, edit.textLength() - from, matchCase, wholeWord);
        if (hit == -1)
            return count;
        edit.select(hit, find.size());
        edit.setSelText(replacement);
        // The search resumes after the inserted text, so a replacement is never searched again.
        // For example, "aaa" with a → aa is replaced at 0, 2 and 4, giving "aaaaaa" and a count of
        // 3. Under whole word, the character before the next hit may now be the replacement's last
        // one.
        from = hit + replacement.size();
    }
}

// A snapshot of everything Replace All may change; the defaulted == compares all five fields.
struct State
{
    QString text;
    qsizetype selStart;
    qsizetype selLength;
    bool modified;
    bool canUndo;
    bool operator==(const State&) const = default;
};

State stateOf(const RichEdit& edit)
{
    return {edit.text(), edit.selStart(), edit.selLength(), edit.isModified(), edit.canUndo()};
}

// When QCOMPARE compares two States, it prints them through this overload, found by
// argument-dependent lookup. A state reads, for example, "abc" sel 1+2 modified.
char* toString(const State& state)
{
    return QTest::toString(QStringLiteral("\"%1\" sel %2+%3%4%5")
                               .arg(state.text)
                               .arg(state.selStart)
                               .arg(state.selLength)
                               .arg(state.modified ? QStringLiteral(" modified") : QString())
                               .arg(state.canUndo ? QStringLiteral(" undoable") : QString()));
}

} // namespace

// Each test builds a main window holding two editors and an application-wide Ctrl+V action;
// m_active is the editor the form's callback returns, and ScriptedDialogs records message boxes.
// The tests set the boxes and options directly, press buttons through the form's slots, and
// compare the active editor's text and selection and the follow-up buttons' shared state.
class ReplaceFormTest : public QObject
{
    Q_OBJECT

    // Stands in for the main window: two documents, one of them active, and the
    // application-wide Paste shortcut that takes the key press of Ctrl+V.
    std::unique_ptr<QWidget> m_main;
    // Both are owned by m_main through their parent.
    RichEdit* m_edits[2] = {};
    // What the form's callback returns; buttonsFollowTheActiveEditor switches it to the other
    // editor and then to null.
    RichEdit* m_active = nullptr;
    // With an application shortcut context, the Ctrl+V press goes to this action wherever the
    // focus is, which is why the boxes paste on the release. pasteOnRelease removes the action for
    // one row.
    QAction* m_paste = nullptr;
    std::unique_ptr<testsupport::ScriptedDialogs> m_dialogs;
    editing::TfrmReplace* m_form = nullptr;

    template <typename T> T* control(const char* name) const
    {
        return testsupport::control<T>(m_form, name);
    }
    QLineEdit* findBox() const { return control<QLineEdit>("Find"); }
    QLineEdit* replaceBox() const { return control<QLineEdit>("Replace"); }
    QList<QPushButton*> followUps() const
    {
        return {control<QPushButton>("btnFindNext"), control<QPushButton>("btnReplace"),
                control<QPushButton>("btnReplaceAll")};
    }
    // The three follow-up buttons share one state: 1 enabled, 0 disabled, -1
    // when they disagree.
    int followUpsEnabled() const
    {
        int enabled = 0;
        for (const QPushButton* button : followUps())
            enabled += button->isEnabled();
        // For example, three enabled buttons give 1, none give 0, and one or two give -1.
        return enabled == 0 ? 0 : enabled == 3 ? 1 : -1;
    }
    // 0 checks Top of File; any other value checks Cursor Position.
    void setOrigin(int item) const
    {
        control<QRadioButton>(item == 0 ? "OriginTopOfFile" : "OriginCursorPosition")
            ->setChecked(true);
    }
    // Sets every option the buttons read. Options left unspecified take their start-up values: an
    // empty Replace box, both check boxes cleared, Top of File.
    void setUp(const QString& find, const QString& replace = QString(), bool matchCase = false,
               bool wholeWord = false, int origin = 0) const
    {
        findBox()->setText(find);
        replaceBox()->setText(replace);
        control<QCheckBox>("checkMatchCase")->setChecked(matchCase);
        control<QCheckBox>("checkWholeWord")->setChecked(wholeWord);
        setOrigin(origin);
    }
    // Opens the window the way the menu command does. That path also centres it and, when the
    // window was hidden, disables the follow-up buttons.
    void showForm() const
    {
        m_form->showFromCommand();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }
    // Activation passes through the window system, so both steps wait with QTRY until they have
    // taken effect.
    void focusInForm(QWidget* widget) const
    {
        m_form->activateWindow();
        QTRY_VERIFY(m_form->isActiveWindow());
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
    }

private Q_SLOTS:
    // Runs before each test; the form is created hidden.
    void init()
    {
        m_main = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(m_main.get());
        for (RichEdit*& edit : m_edits) {
            edit = new RichEdit(m_main.get());
            layout->addWidget(edit);
        }
        m_active = m_edits[0];
        m_paste = new QAction(m_main.get());
        m_paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
        m_paste->setShortcutContext(Qt::ApplicationShortcut);
        m_main->addAction(m_paste);
        m_main->resize(700, 400);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

        m_dialogs = std::make_unique<testsupport::ScriptedDialogs>();
        // The callback reads m_active when it runs, so reassigning m_active points the buttons at
        // another editor.
        m_form = new editing::TfrmReplace(
            *m_dialogs, [this] { return m_active; }, m_main.get());
    }

    // The form is deleted before its parent m_main, which would otherwise delete it as a child and
    // leave m_form dangling. The dialogs go last because the form holds a reference to them.
    void cleanup()
    {
        delete m_form;
        m_main.reset();
        m_dialogs.reset();
    }

    void windowAndControls()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Find and Replace"));
        QVERIFY(m_form->isWindow());
        QCOMPARE(m_form->parentWidget(), m_main.get());
        // A tool window above the main window, not above everything: see
        // aModalWindowComesAboveIt.
        QVERIFY(!m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // A tool window with no stay-on-top flag.
        QCOMPARE(m_form->windowType(), Qt::Tool);
        // Announced as a dialog, as Go To is, not as a filler.
        const QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Find and Replace"));
        QCOMPARE(m_form->size(), QSize(380, 169));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        QVERIFY(!m_form->isVisible());

        // A null geometry means the control's position is not checked, as for the two check boxes
        // inside Options.
        struct Expected
        {
            const char* name;
            QString caption;
            QRect geometry; // in the window
        };
        const QList<Expected> controls = {
            {"Find", QStringLiteral("Text To Find:"), QRect(96, 8, 185, 21)},
            {"Replace", QStringLiteral("Replace With:"), QRect(96, 40, 185, 21)},
            {"checkMatchCase", QStringLiteral("Case Sensitive"), QRect()},
            {"checkWholeWord", QStringLiteral("Whole Word Only"), QRect()},
            {"Origin", QStringLiteral("Origin"), QRect(152, 80, 129, 81)},
            {"btnFind", QStringLiteral("Find"), QRect(296, 8, 75, 25)},
            {"btnFindNext", QStringLiteral("Find Next"), QRect(296, 40, 75, 25)},
            {"btnReplace", QStringLiteral("Replace"), QRect(296, 72, 75, 25)},
            {"btnReplaceAll", QStringLiteral("Replace All"), QRect(296, 104, 75, 25)},
            {"btnClose", QStringLiteral("Close"), QRect(296, 136, 75, 25)},
        };
        for (const Expected& expected : controls) {
            auto* widget = control<QWidget>(expected.name);
            // What a screen reader says: the caption, or an edit box's label.
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                     expected.caption);
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                QCOMPARE(button->text(), expected.caption);
            if (auto* group = qobject_cast<QGroupBox*>(widget))
                QCOMPARE(group->title(), expected.caption);
            // No push button is default or auto-default, so Enter in a box presses none of them
            // (see enterAndEsc).
            if (auto* button = qobject_cast<QPushButton*>(widget))
                QVERIFY2(!button->isDefault() && !button->autoDefault(), expected.name);
            if (!expected.geometry.isNull())
                QCOMPARE(widget->geometry(), expected.geometry);
        }
        // Tab order: the radio group's two items stand for the group.
        const char* order[] = {"Find",           "Replace",         "checkMatchCase",
                               "checkWholeWord", "OriginTopOfFile", "OriginCursorPosition",
                               "btnFind",        "btnFindNext",     "btnReplace",
                               "btnReplaceAll",  "btnClose"};
        // Finds each name's next tab stop. Widgets without Qt::TabFocus in their policy, such as
        // labels, are skipped on the way along the focus chain.
        for (size_t i = 1; i < std::size(order); ++i) {
            QWidget* next = control<QWidget>(order[i - 1])->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next, control<QWidget>(order[i]));
        }
        QCOMPARE(control<QAbstractButton>("OriginTopOfFile")->text(),
                 QStringLiteral("Top of File"));
        QCOMPARE(control<QAbstractButton>("OriginCursorPosition")->text(),
                 QStringLiteral("Cursor Position"));
        QCOMPARE(control<QGroupBox>("grpOptions")->title(), QStringLiteral("Options"));
        QCOMPARE(control<QGroupBox>("grpOptions")->geometry(), QRect(8, 80, 129, 81));
        QCOMPARE(control<QWidget>("checkMatchCase")->parentWidget(),
                 control<QWidget>("grpOptions"));

        // Each label becomes "caption>buddy's object name"; sorting removes any dependence on the
        // order of the children.
        QStringList labels;
        for (const QLabel* label : m_form->findChildren<QLabel*>())
            labels.append(label->text() + u'>' + label->buddy()->objectName());
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("Replace With:>Replace"),
                                      QStringLiteral("Text To Find:>Find")}));

        // As the program starts.
        QCOMPARE(findBox()->text(), QString());
        QCOMPARE(replaceBox()->text(), QString());
        QVERIFY(!control<QCheckBox>("checkMatchCase")->isChecked());
        QVERIFY(!control<QCheckBox>("checkWholeWord")->isChecked());
        QVERIFY(control<QRadioButton>("OriginTopOfFile")->isChecked());
        QVERIFY(control<QPushButton>("btnFind")->isEnabled());
        QVERIFY(control<QPushButton>("btnClose")->isEnabled());
        // 0: all three follow-up buttons start disabled.
        QCOMPARE(followUpsEnabled(), 0);
    }

    // How each step leaves the three follow-up buttons.
    void followUpButtons_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("after");

        QTest::newRow("Find with a hit enables") << false << u"find hit"_s << true;
        QTest::newRow("Find without a hit keeps them disabled") << false << u"find miss"_s << false;
        QTest::newRow("Find without a hit keeps them enabled") << true << u"find miss"_s << true;
        QTest::newRow("Find Next with a hit keeps them") << true << u"find next hit"_s << true;
        QTest::newRow("Find Next without a hit disables") << true << u"find next miss"_s << false;
        QTest::newRow("Replace keeps them") << true << u"replace"_s << true;
        QTest::newRow("Replace All disables") << true << u"replace all"_s << false;
        QTest::newRow("Replace All without a hit disables")
            << true << u"replace all miss"_s << false;
        QTest::newRow("showing the window again disables") << true << u"reopen"_s << false;
        QTest::newRow("the command while shown keeps them") << true << u"command again"_s << true;
        QTest::newRow("hidden and shown with the main window keeps them")
            << true << u"tray"_s << true;
    }

    // "one" has hits in "one two one". When before is set, a Find first enables the follow-ups;
    // then one step runs, and the buttons' shared state is compared.
    void followUpButtons()
    {
        QFETCH(bool, before);
        QFETCH(QString, step);
        QFETCH(bool, after);

        m_active->setText(QStringLiteral("one two one"));
        showForm();
        setUp(QStringLiteral("one"), QStringLiteral("1"));
        if (before)
            m_form->btnFindClick();
        QCOMPARE(followUpsEnabled(), int(before));

        if (step == u"find hit") {
            m_form->btnFindClick();
        } else if (step == u"find miss") {
            // The misses search for "three", which the text lacks.
            findBox()->setText(QStringLiteral("three"));
            m_form->btnFindClick();
        } else if (step == u"find next hit") {
            m_form->btnFindNextClick();
        } else if (step == u"find next miss") {
            findBox()->setText(QStringLiteral("three"));
            m_form->btnFindNextClick();
        } else if (step == u"replace") {
            m_form->btnReplaceClick();
        } else if (step == u"replace all") {
            m_form->btnReplaceAllClick();
        } else if (step == u"replace all miss") {
            findBox()->setText(QStringLiteral("three"));
            m_form->btnReplaceAllClick();
        } else if (step == u"reopen") {
            // Only the command on a hidden window resets the buttons. A plain hide and show, as
            // when the main window hides and shows again, keeps them.
            m_form->hide();
            m_form->showFromCommand();
        } else if (step == u"command again") {
            m_form->showFromCommand();
        } else if (step == u"tray") {
            m_form->hide();
            m_form->show();
        }
        QCOMPARE(followUpsEnabled(), int(after));
    }

    // Find and Find Next without a hit: the message, and nothing selected.
    void notFound_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("message");
        QTest::newRow("Find") << false
                              << QStringLiteral("The text could not be found in the document.");
        QTest::newRow("Find Next")
            << true << QStringLiteral("No more instances of the search string have been found.");
    }

    // A miss shows one box captioned Not Found, with OK and no icon, and leaves the 2+3 selection
    // where it was.
    void notFound()
    {
        QFETCH(bool, next);
        QFETCH(QString, message);
        m_active->setText(QStringLiteral("alpha beta"));
        m_active->select(2, 3);
        setUp(QStringLiteral("gamma"));
        if (next)
            m_form->btnFindNextClick();
        else
            m_form->btnFindClick();
        QCOMPARE(m_dialogs->boxes.size(), 1);
        const auto& box = m_dialogs->boxes.constFirst();
        QCOMPARE(box.text, message);
        QCOMPARE(box.caption, QStringLiteral("Not Found"));
        QCOMPARE(box.buttons, Buttons::Ok);
        QCOMPARE(box.icon, Icon::None);
        QCOMPARE(m_active->selStart(), 2);
        QCOMPARE(m_active->selLength(), 3);
    }

    // A sequence of presses and the selection after each ("!": the not-found
    // message was shown).
    void findSequences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("presses"); // F = Find, N = Find Next
        QTest::addColumn<QStringList>("selections");

        // "ab" hits this text at 0, 3 and 6; the middle hit, Ab, counts only without Case
        // Sensitive.
        const QString abc = u"ab Ab ab"_s;
        QTest::newRow("top of file: Find selects the first hit every time")
            << abc << u"ab"_s << false << false << 0 << 5 << u"FF"_s
            << QStringList{u"0+2"_s, u"0+2"_s};
        QTest::newRow("Find Next goes on and never wraps round")
            << abc << u"ab"_s << false << false << 0 << 5 << u"FNNN"_s
            << QStringList{u"0+2"_s, u"3+2"_s, u"6+2"_s, u"!6+2"_s};
        // With Cursor Position, Find starts after the selection. From the caret at 1 the next hit
        // is at 3; from behind 3+2, which is 5, the next is at 6.
        QTest::newRow("cursor position: from behind the selection")
            << abc << u"ab"_s << false << false << 1 << 1 << u"FF"_s
            << QStringList{u"3+2"_s, u"6+2"_s};
        // From 8, the end of the text, nothing is left, so the message shows and the selection
        // stays at 8+0.
        QTest::newRow("cursor position behind the last hit: not found")
            << abc << u"ab"_s << false << false << 1 << 8 << u"F"_s << QStringList{u"!8+0"_s};
        QTest::newRow("case sensitive skips Ab") << abc << u"ab"_s << true << false << 0 << 0
                                                 << u"FN"_s << QStringList{u"0+2"_s, u"6+2"_s};
        QTest::newRow("any case selects Ab over the length of the text")
            << abc << u"aB"_s << false << false << 1 << 1 << u"F"_s << QStringList{u"3+2"_s};
        // Every case form of élan matches, at 0, 5 and 10.
        QTest::newRow("any case folds every letter")
            << u"élan Élan ÉLAN"_s << u"élan"_s << false << false << 0 << 0 << u"FNNN"_s
            << QStringList{u"0+4"_s, u"5+4"_s, u"10+4"_s, u"!10+4"_s};
        // Éland is one word, so the only whole-word hit is élan at 6, behind Éland's five letters
        // and a blank.
        QTest::newRow("whole word with folded letters")
            << u"Éland élan"_s << u"ÉLAN"_s << false << true << 0 << 0 << u"F"_s
            << QStringList{u"6+4"_s};
        // The cat inside concatenate is skipped; the only hit is at 12.
        QTest::newRow("whole word: cat is no word in concatenate")
            << u"concatenate cat"_s << u"cat"_s << false << true << 0 << 0 << u"FN"_s
            << QStringList{u"12+3"_s, u"!12+3"_s};
        QTest::newRow("whole word: no word at all") << u"concatenate"_s << u"cat"_s << false << true
                                                    << 0 << 0 << u"F"_s << QStringList{u"!0+0"_s};
        QTest::newRow("empty box: not found") << abc << QString() << false << false << 0 << 0
                                              << u"FN"_s << QStringList{u"!0+0"_s, u"!0+0"_s};
    }

    void findSequences()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, origin);
        QFETCH(int, caret);
        QFETCH(QString, presses);
        QFETCH(QStringList, selections);

        m_active->setText(text);
        m_active->select(caret, 0);
        setUp(find, QString(), matchCase, wholeWord, origin);
        QStringList seen;
        // Each press is tagged with "!" when it added a box, then recorded as selStart+selLength.
        for (const QChar press : presses) {
            const qsizetype boxes = m_dialogs->boxes.size();
            if (press == u'F')
                m_form->btnFindClick();
            else
                m_form->btnFindNextClick();
            seen.append((m_dialogs->boxes.size() > boxes ? u"!"_s : QString()) +
                        u"%1+%2"_s.arg(m_active->selStart()).arg(m_active->selLength()));
        }
        QCOMPARE(seen, selections);
    }

    // After a hit, the window hands activation back to the main window and the focus to the active
    // editor's view.
    void aHitBringsTheEditorForward()
    {
        m_active->setText(QStringLiteral("find me"));
        showForm();
        QTRY_VERIFY(m_form->isActiveWindow());
        setUp(QStringLiteral("me"));
        m_form->btnFindClick();
        QTRY_VERIFY(m_main->isActiveWindow());
        QTRY_VERIFY(m_active->view()->hasFocus());
        QCOMPARE(m_active->selText(), QStringLiteral("me"));

        // Find Next and Replace too; Replace All leaves the focus where it is.
        for (const auto& press :
             {&editing::TfrmReplace::btnFindNextClick, &editing::TfrmReplace::btnReplaceClick}) {
            // Selecting "find" (0+4) leaves "me" at 5 for Find Next. The focus goes to the other
            // editor first, which shows that the active editor's view is the one that gets it
            // back.
            m_active->select(0, 4);
            m_edits[1]->setFocus();
            m_form->activateWindow();
            QTRY_VERIFY(m_form->isActiveWindow());
            findBox()->setText(QStringLiteral("me"));
            (m_form->*press)();
            QTRY_VERIFY(m_main->isActiveWindow());
            QTRY_VERIFY(m_active->view()->hasFocus());
        }
        m_form->activateWindow();
        QTRY_VERIFY(m_form->isActiveWindow());
        m_form->btnReplaceAllClick();
        // Lets any pending activation change happen before checking that this window is still
        // active.
        QCoreApplication::processEvents();
        QVERIFY(m_form->isActiveWindow());
    }

    void buttonsFollowTheActiveEditor()
    {
        m_edits[0]->setText(QStringLiteral("x y x y"));
        m_edits[1]->setText(QStringLiteral("y x y x y"));
        setUp(QStringLiteral("y"), QStringLiteral("Z"));
        m_form->btnFindClick();
        // "y" in "x y x y" first occurs at 2.
        QCOMPARE(m_edits[0]->selStart(), 2);

        m_active = m_edits[1];
        m_edits[1]->select(2, 0);
        // Find Next from the caret at 2 in "y x y x y" lands on 4.
        m_form->btnFindNextClick();
        QCOMPARE(m_edits[1]->selStart(), 4);
        m_form->btnReplaceClick();
        QCOMPARE(m_edits[1]->text(), QStringLiteral("y x Z x y"));
        QCOMPARE(m_edits[0]->text(), QStringLiteral("x y x y"));
        // The first document keeps its text and the 2+1 selection from the earlier Find.
        QCOMPARE(m_edits[0]->selStart(), 2);
        QCOMPARE(m_edits[0]->selLength(), 1);
        m_form->btnReplaceAllClick();
        // With Top of File, Replace All replaces all three y's.
        QCOMPARE(m_edits[1]->text(), QStringLiteral("Z x Z x Z"));
        QCOMPARE(m_edits[0]->text(), QStringLiteral("x y x y"));

        // No document open: every button does nothing.
        m_active = nullptr;
        m_form->btnFindClick();
        QCOMPARE(followUpsEnabled(), 0);
        m_form->btnFindNextClick();
        m_form->btnReplaceClick();
        m_form->btnReplaceAllClick();
        QVERIFY(m_dialogs->boxes.isEmpty());
    }

    // Replace puts the Replace box's text over whatever is selected, hit or
    // not, and searches no further.
    void replace_data()
    {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");

        // Replacing "dog" (0+3) with X and a surrogate pair, three UTF-16 units, leaves the caret
        // at 3.
        QTest::newRow("a selection that is no hit") << 0 << 3 << u"X😀"_s << u"X😀 cat cat"_s << 3;
        // 4+4 is "cat "; removing it leaves "dog cat", with the caret at 4.
        QTest::newRow("empty box deletes the selection")
            << 4 << 4 << QString() << u"dog cat"_s << 4;
        QTest::newRow("nothing selected: nothing happens")
            << 4 << 0 << u"X"_s << u"dog cat cat"_s << 4;
    }

    void replace()
    {
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, replacement);
        QFETCH(QString, text);
        QFETCH(int, caret);

        m_active->setText(QStringLiteral("dog cat cat"));
        m_active->setModified(false);
        m_active->select(selStart, selLength);
        setUp(QStringLiteral("cat"), replacement);
        m_form->btnReplaceClick();
        QCOMPARE(m_active->text(), text);
        QCOMPARE(m_active->selStart(), caret);
        QCOMPARE(m_active->selLength(), 0);
        // The document counts as modified only when something was selected, and no row leaves an
        // undo record.
        QCOMPARE(m_active->isModified(), selLength > 0);
        QVERIFY(!m_active->canUndo());
    }

    // Replace All through the window against the step-by-step loop on a second
    // document, and RichEdit::replaceAll's count on a third.
    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char* name, const char* text, const char* find,
                            const char* replacement, const char* expected, bool matchCase = false,
                            bool wholeWord = false, int origin = 0, int selStart = 0,
                            int selLength = 0) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(find)
                                << QString::fromUtf8(replacement) << matchCase << wholeWord
                                << origin << selStart << selLength << QString::fromUtf8(expected);
        };
        // The hits fall at 0, 2 and 4 of the growing text, as traced in replaceAllStepByStep.
        row("a by aa in aaa ends", "aaa", "a", "aa", "aaaaaa");
        // Hits do not overlap: aa at 0 and at 2 are replaced, and the last a stays.
        row("overlapping pattern", "aaaaa", "aa", "b", "bba");
        // The "cat" inside the replacement is not searched again.
        row("replacement holds the text", "cat cat", "cat", "concat", "concat concat");
        row("any case", "Word word WORD", "word", "x", "x x x");
        row("case sensitive", "Word word WORD", "word", "x", "Word x WORD", true);
        // An underscore counts as part of a word, so cat_ stays; a dot and brackets do not.
        row("whole word", "cat concatenate cat_ cat. (cat)", "cat", "dog",
            "dog concatenate cat_ dog. (dog)", false, true);
        // Adjacent whole-word hits: the character before the next one is the
        // last one of the replacement by then.
        row("whole word behind a replacement ending in a letter", "x.x.x.", "x.", "y", "yx.y",
            false, true);
        // A dash is no word character, so every x. still starts a word, giving ---.
        row("whole word behind a replacement ending in a dash", "x.x.x.", "x.", "-", "---", false,
            true);
        row("whole word, empty replacement", "x.x.x.", "x.", "", "", false, true);
        row("empty replacement deletes", "a-b-c", "-", "", "abc");
        // Every letter folds, as in the system's own edit control; ß is no "ss".
        row("non-ASCII in any case", "Straße STRASSE ÉTÉ été", "é", "e", "Straße STRASSE eTe ete");
        row("non-ASCII whole word", "Élan éland ÉLAN_ élan.", "élan", "x", "x éland ÉLAN_ x.",
            false, true);
        row("non-ASCII whole word behind a replacement", "é.é.é.", "é.", "y", "yé.y", false, true);
        // Offsets count UTF-16 units, and each 😀 takes two, so the two a😀 hits sit at 2 and 5.
        row("surrogate pairs", "😀a😀a😀", "a😀", "😃😃", "😀😃😃😃😃");
        row("line breaks", "one\r\ntwo\r\nthree", "\r\n", "\n", "one\ntwo\nthree");
        row("one line into several", "a;b;c", ";", "\r\n", "a\r\nb\r\nc");
        row("no hit: nothing changes", "abc", "x", "y", "abc", false, false, 1, 1, 1);
        row("empty box: nothing changes", "abc", "", "y", "abc", false, false, 0, 1, 1);
        // From 3, only the a's at 4 and 6 are left.
        row("cursor position: from the caret on", "a a a a", "a", "b", "a a b b", false, false, 1,
            3, 0);
        // Unlike Find, Replace All starts at the selection's start, so the selected cat at 4 is
        // replaced too.
        row("cursor position: the selected hit too", "cat cat cat", "cat", "dog", "cat dog dog",
            false, false, 1, 4, 3);
        row("cursor position behind the last hit", "cat cat", "cat", "dog", "cat cat", false, false,
            1, 7, 0);
        // Under whole word, "at" never starts a word in this text.
        row("cursor position inside a word", "cat cat", "at", "og", "cat cat", false, true, 1, 1,
            0);
        row("top of file ignores the selection", "cat cat", "cat", "dog", "dog dog", false, false,
            0, 7, 0);
    }

    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, origin);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, expected);

        // oracle runs the step-by-step loop and direct calls RichEdit::replaceAll, while m_active
        // goes through the window.
        RichEdit oracle;
        RichEdit direct;
        for (RichEdit* edit : {m_active, &oracle, &direct}) {
            edit->setText(text);
            edit->select(selStart, selLength);
            edit->setModified(false);
        }
        // Top of File starts at 0, Cursor Position at the selection's start.
        const qsizetype start = origin == 0 ? 0 : selStart;
        const qsizetype count =
            replaceAllStepByStep(oracle, find, replacement, start, matchCase, wholeWord);
        QCOMPARE(oracle.text(), expected);

        setUp(find, replacement, matchCase, wholeWord, origin);
        // Find is pressed first so that Replace All has enabled follow-ups to disable; the
        // selection Find moved is then put back.
        m_form->btnFindClick();
        m_active->select(selStart, selLength);
        m_form->btnReplaceAllClick();
        // Text, selection, modified flag and undo availability must all match the loop's result.
        QCOMPARE(stateOf(*m_active), stateOf(oracle));
        QCOMPARE(followUpsEnabled(), 0);

        QCOMPARE(direct.replaceAll(find, replacement, start, matchCase, wholeWord), count);
        QCOMPARE(stateOf(direct), stateOf(oracle));
    }

    // Generated documents from pieces that make the cases meet: case, word
    // boundaries, non-ASCII and surrogate pairs, line breaks; any start.
    void replaceAllMatchesTheLoopOnGeneratedText()
    {
        const QStringList pieces = {
            QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),    QStringLiteral("ab"),
            QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("_"),    QStringLiteral("é"),
            QStringLiteral("É"), QStringLiteral("😀"), QStringLiteral("\r\n"), QStringLiteral("\n"),
            QStringLiteral("."), QStringLiteral("ß")};
        // A fixed seed makes every round the same from run to run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        const auto draw = [&](int least, int most) {
            QString result;
            // bounded's upper limit is exclusive, hence most + 1: the result has between least and
            // most pieces.
            for (int n = random.bounded(least, most + 1); n > 0; --n)
                result += pieces.at(random.bounded(int(pieces.size())));
            return result;
        };
        RichEdit oracle;
        RichEdit fast;
        for (int round = 0; round < 400; ++round) {
            const QString text = draw(0, 40);
            // Find always has at least one piece, so it is never empty.
            const QString find = draw(1, 3);
            const QString replacement = draw(0, 3);
            const bool matchCase = random.bounded(2);
            const bool wholeWord = random.bounded(2);
            // Any offset from 0 to the end inclusive, which can fall between the halves of a
            // surrogate pair or between \r and \n.
            const qsizetype start = random.bounded(int(text.size()) + 1);
            for (RichEdit* edit : {&oracle, &fast}) {
                edit->setText(text);
                edit->setModified(false);
            }
            const qsizetype count =
                replaceAllStepByStep(oracle, find, replacement, start, matchCase, wholeWord);
            const qsizetype fastCount =
                fast.replaceAll(find, replacement, start, matchCase, wholeWord);
            // The failure message carries every input of the round.
            const QByteArray what =
                QStringLiteral("round %1: \"%2\" / \"%3\" -> \"%4\" from %5%6%7")
                    .arg(round)
                    .arg(text, find, replacement)
                    .arg(start)
                    .arg(matchCase ? QStringLiteral(" case") : QString())
                    .arg(wholeWord ? QStringLiteral(" word") : QString())
                    .toUtf8();
            QVERIFY2(stateOf(fast) == stateOf(oracle), what.constData());
            QVERIFY2(fastCount == count, what.constData());
        }
    }

    // Megabytes of new text in one run of hits close together, then hits far
    // apart; adjacent whole words all along: the edits come in several pieces.
    void replaceAllOnABigDocument_data()
    {
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QChar>("last"); // of the replacement
        // A letter at the end of the replacement keeps the whole-word hit right after it from
        // matching; a dash does not.
        QTest::newRow("any hit") << false << QChar(u'-');
        QTest::newRow("whole words behind a letter") << true << QChar(u'y');
    }

    void replaceAllOnABigDocument()
    {
        QFETCH(bool, wholeWord);
        QFETCH(QChar, last);
        QString text;
        // 3000 lines with two x. each put 6000 candidates close together, with plain lines
        // alternating with lines holding é, a surrogate pair and \r\n.
        for (int line = 0; line < 3000; ++line)
            text += line % 2 ? u"x.x.\n"_s : u"é x.😀x.\r\n"_s;
        // Five lines of 600 z's follow, each with hits far apart from the ones before.
        for (int line = 0; line < 5; ++line)
            text += QString(600, u'z') + u" x.x.\n"_s;
        // Each replacement is 1001 characters, so 6000 hits in the first run add about 6 MB of new
        // text.
        const QString replacement = QString(1000, u'y') + last;
        RichEdit oracle;
        RichEdit fast;
        for (RichEdit* edit : {&oracle, &fast})
            edit->setText(text);
        const qsizetype count =
            replaceAllStepByStep(oracle, u"x."_s, replacement, 1, true, wholeWord);
        // Any hit: 6,000 hits, 6 MB of new text in the first run.
        QVERIFY(count > 3000);
        QCOMPARE(fast.replaceAll(u"x."_s, replacement, 1, true, wholeWord), count);
        // A failing QVERIFY does not print the two multi-megabyte texts, as QCOMPARE would.
        QVERIFY(fast.text() == oracle.text());
        QCOMPARE(fast.selStart(), oracle.selStart());
        QCOMPARE(fast.selLength(), 0);
    }

    void replaceAllLeavesNoUndoRecord()
    {
        m_active->setText(QStringLiteral("abc abc"));
        m_active->setFocus();
        // The keys go into the editor's view, so the typing leaves an undo record before Replace
        // All runs.
        QTest::keyClicks(m_active->view(), QStringLiteral("typed "));
        QVERIFY(m_active->canUndo());
        setUp(QStringLiteral("abc"), QStringLiteral("x"));
        m_form->btnReplaceAllClick();
        QCOMPARE(m_active->text(), QStringLiteral("typed x x"));
        // Replace All drops the earlier undo record too, so an undo afterwards changes nothing.
        QVERIFY(!m_active->canUndo());
        m_active->undo();
        QCOMPARE(m_active->text(), QStringLiteral("typed x x"));
    }

    // Everything the window holds survives closing, except that Close empties
    // the two boxes.
    void closing_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Close button empties the boxes") << true;
        QTest::newRow("title bar's close keeps them") << false;
    }

    void closing()
    {
        QFETCH(bool, closeButton);
        showForm();
        setUp(QStringLiteral("find"), QStringLiteral("replace"), true, true, 1);
        // Close empties both boxes. Either way, the check boxes and Cursor Position survive and
        // the main window stays open.
        if (closeButton)
            QTest::mouseClick(control<QPushButton>("btnClose"), Qt::LeftButton);
        else
            QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        QVERIFY(m_main->isVisible());

        m_form->showFromCommand();
        QCOMPARE(findBox()->text(), closeButton ? QString() : QStringLiteral("find"));
        QCOMPARE(replaceBox()->text(), closeButton ? QString() : QStringLiteral("replace"));
        QVERIFY(control<QCheckBox>("checkMatchCase")->isChecked());
        QVERIFY(control<QCheckBox>("checkWholeWord")->isChecked());
        QVERIFY(control<QRadioButton>("OriginCursorPosition")->isChecked());
    }

    // Go To, modal, opened from the main window while this window is shown,
    // comes above it and takes the keys; this window stays open beneath.
    void aModalWindowComesAboveIt()
    {
        showForm();
        focusInForm(findBox());
        // The real modal loop, not the scripted one: the window manager's order is the point.
        platform::QtDialogs modalLoop;
        editing::TfrmGoto go(
            modalLoop, [this] { return m_active; }, m_main.get());
        QWidget* modal = nullptr;
        bool active = false;
        // The zero timer fires inside go's modal loop. It records the modal widget, waits for go
        // to become active, then rejects it, which ends the loop and lets showFromCommand return.
        QTimer::singleShot(0, this, [&] {
            modal = QApplication::activeModalWidget();
            active = QTest::qWaitFor([&] { return QApplication::activeWindow() == &go; });
            go.reject();
        });
        // Blocks until the timer rejects the dialog.
        go.showFromCommand();
        QCOMPARE(modal, &go);
        QVERIFY(active);
        // Both belong to the main window, and neither is kept on top of the
        // other, so the one shown last is above.
        QCOMPARE(go.windowHandle()->transientParent(), m_main->windowHandle());
        QCOMPARE(m_form->windowHandle()->transientParent(), m_main->windowHandle());
        QVERIFY(!m_form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(m_form->isVisible());
    }

    void theCommandCentresTheWindow()
    {
        m_main->move(40, 30);
        showForm();
        // Centres the form's frame on the main window's frame. With a 700 by 430 frame at (40, 30)
        // and a 390 by 200 form, the top-left would be (40 + 350 - 195, 30 + 215 - 100) = (195,
        // 145).
        const auto centred = [this] {
            const QRect main = m_main->frameGeometry();
            const QRect own = m_form->frameGeometry();
            return QPoint(main.left() + main.width() / 2 - own.width() / 2,
                          main.top() + main.height() / 2 - own.height() / 2);
        };
        QTRY_COMPARE(m_form->frameGeometry().topLeft(), centred());

        m_active->setText(QStringLiteral("abc"));
        setUp(QStringLiteral("b"), QStringLiteral("B"));
        m_form->btnFindClick();
        // Moved away and commanded again while shown, the window is centred and activated again,
        // and it keeps its text and enabled follow-ups.
        m_form->move(0, 0);
        m_form->showFromCommand();
        QTRY_COMPARE(m_form->frameGeometry().topLeft(), centred());
        QTRY_VERIFY(m_form->isActiveWindow());
        QCOMPARE(findBox()->text(), QStringLiteral("b"));
        QCOMPARE(followUpsEnabled(), 1);
    }

    // Ctrl+V in a box: the press belongs to the main window's Paste; the box
    // pastes when V is released with Ctrl held.
    void pasteOnRelease_data()
    {
        QTest::addColumn<bool>("replaceBox");
        QTest::addColumn<bool>("shortcut"); // the main window's Paste exists
        QTest::addColumn<bool>("ctrlFirstReleased");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("result");

        QTest::newRow("Find") << false << true << false << false << u"aPASTEd"_s;
        QTest::newRow("Replace") << true << true << false << false << u"aPASTEd"_s;
        QTest::newRow("no Paste shortcut") << false << false << false << false << u"aPASTEd"_s;
        QTest::newRow("Ctrl released first") << false << true << true << false << u"abcd"_s;
        QTest::newRow("a repeat's release") << true << true << false << true << u"abcd"_s;
    }

    void pasteOnRelease()
    {
        QFETCH(bool, replaceBox);
        QFETCH(bool, shortcut);
        QFETCH(bool, ctrlFirstReleased);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, result);

        QSignalSpy pasteCommand(m_paste, &QAction::triggered);
        if (!shortcut)
            m_main->removeAction(m_paste);
        QLineEdit* box = replaceBox ? this->replaceBox() : findBox();
        QLineEdit* other = replaceBox ? findBox() : this->replaceBox();
        other->setText(QStringLiteral("other"));
        box->setText(QStringLiteral("abcd"));
        QApplication::clipboard()->setText(QStringLiteral("PASTE"));
        showForm();
        focusInForm(box);
        // Selects bc, so a paste gives a + PASTE + d.
        box->setSelection(1, 2);

        QTest::keyPress(box, Qt::Key_Control);
        // The press itself pastes nothing; the action counts it only when the shortcut exists.
        QTest::keyPress(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("abcd"));
        QCOMPARE(pasteCommand.size(), int(shortcut));
        // Releasing Ctrl before V, or a V release flagged as auto-repeat, leaves the box
        // unchanged.
        if (ctrlFirstReleased) {
            QTest::keyRelease(box, Qt::Key_Control, Qt::ControlModifier);
            QTest::keyRelease(box, Qt::Key_V);
        } else {
            if (autoRepeat) {
                QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier,
                                   QStringLiteral("v"), true);
                QApplication::sendEvent(box, &repeated);
            } else {
                QTest::keyRelease(box, Qt::Key_V, Qt::ControlModifier);
            }
            QTest::keyRelease(box, Qt::Key_Control, Qt::ControlModifier);
        }
        QCOMPARE(box->text(), result);
        QCOMPARE(other->text(), QStringLiteral("other"));
    }

    void keyHandlersPasteIntoTheirOwnBoxOnly()
    {
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        // The handlers take the key and modifiers directly. Ctrl+V pastes even with Shift held,
        // and only into the handler's own box.
        m_form->FindKeyDown(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(findBox()->text(), QStringLiteral("clip"));
        QCOMPARE(replaceBox()->text(), QString());
        // Plain V and Ctrl+C paste nothing.
        m_form->ReplaceKeyDown(Qt::Key_V, Qt::NoModifier);
        m_form->ReplaceKeyDown(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(replaceBox()->text(), QString());
        m_form->ReplaceKeyDown(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(replaceBox()->text(), QStringLiteral("clip"));
        QCOMPARE(findBox()->text(), QStringLiteral("clip"));
    }

    // No default and no cancel button: Enter in a box and Esc do nothing; a
    // focused button is pressed by Enter as by Space.
    void enterAndEsc_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("finds");

        QTest::newRow("Enter in Find") << u"Find"_s << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter in Replace") << u"Replace"_s << int(Qt::Key_Enter) << false;
        QTest::newRow("Esc in Find") << u"Find"_s << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc on Close") << u"btnClose"_s << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter on a check box")
            << u"checkMatchCase"_s << int(Qt::Key_Return) << false;
        QTest::newRow("Enter on the focused Find button")
            << u"btnFind"_s << int(Qt::Key_Return) << true;
    }

    void enterAndEsc()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, finds);

        m_active->setText(QStringLiteral("one two"));
        setUp(QStringLiteral("two"), QStringLiteral("2"));
        showForm();
        auto* widget = m_form->findChild<QWidget*>(focus);
        focusInForm(widget);
        // Of these keys, only Return on the focused Find button acts: it selects "two" (3
        // characters) and enables the follow-ups.
        QTest::keyClick(widget, Qt::Key(key));

        QVERIFY(m_form->isVisible());
        QCOMPARE(findBox()->text(), QStringLiteral("two"));
        QVERIFY(m_dialogs->boxes.isEmpty());
        QCOMPARE(m_active->text(), QStringLiteral("one two"));
        QCOMPARE(m_active->selLength(), finds ? 3 : 0);
        QCOMPARE(followUpsEnabled(), int(finds));
    }
};

NOTELOOM_TEST_MAIN(ReplaceFormTest)

#include "tst_replaceform.moc"
