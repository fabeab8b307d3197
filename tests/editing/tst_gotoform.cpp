// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestMain.h"

#include "editing/gotoform.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "ScriptedDialogs.h"

#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

using platform::RichEdit;

class GotoFormTest : public QObject
{
    Q_OBJECT

    // Stands in for the main window: the editor and another control that holds
    // the focus until Go hands it to the editor.
    std::unique_ptr<QWidget> m_main;
    // Where the focus rests after init; go checks that an error leaves it here and that a
    // successful Go moves it to the editor's view.
    QLineEdit* m_elsewhere = nullptr;
    // Owned by m_main through its parent, so it goes away with m_main.reset() in cleanup.
    RichEdit* m_edit = nullptr;
    // Every message box the form asks for lands in its boxes list; the error rows of go expect
    // exactly one entry.
    std::unique_ptr<testsupport::ScriptedDialogs> m_dialogs;
    // Parented to m_main, yet deleted on its own in cleanup, before m_main.
    editing::TfrmGoto* m_form = nullptr;
    // Looked up by its object name, editLine, once per test.
    QLineEdit* m_box = nullptr;

    // Four lines, and the offsets used below follow from them: "second" starts at 11, "third" at
    // 23 and "last" at 29, because the lines before each take 11, 12 and 6 characters with their
    // newlines.
    const QString text = QStringLiteral("first line\nsecond line\nthird\nlast");

    // Offset of the first occurrence of part, or -1 when it is absent; at("third") is 23.
    qsizetype at(const QString& part) const { return text.indexOf(part); }

    // The form's child with this object name and type, found through the shared test helper.
    template <typename T> T* control(const char* name) const
    {
        return testsupport::control<T>(m_form, name);
    }

private Q_SLOTS:
    // go compares the error box's caption with this application title, so it has to be set before
    // any test runs.
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    // Runs before each test, so every test starts from the same text in a visible window, with the
    // focus away from the editor.
    void init()
    {
        m_main = std::make_unique<QWidget>();
        m_elsewhere = new QLineEdit(m_main.get());
        m_edit = new RichEdit(m_main.get());
        auto* layout = new QVBoxLayout(m_main.get());
        layout->addWidget(m_elsewhere);
        layout->addWidget(m_edit);
        m_main->resize(500, 400);
        m_main->show();
        // The focus calls below only take effect once the window has been shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_edit->setText(text);
        // Keeps the focus off the editor, so a test can tell whether Go moved it there.
        m_elsewhere->setFocus();

        m_dialogs = std::make_unique<testsupport::ScriptedDialogs>();
        // The form gets its editor only through this callback;
        // withoutAnEditorGoOnlyChecksAndCloses passes one that returns null.
        m_form = new editing::TfrmGoto(
            *m_dialogs, [this] { return m_edit; }, m_main.get());
        m_box = control<QLineEdit>("editLine");
    }

    // The form is deleted before its parent. Resetting m_main first would destroy the form as a
    // child and leave m_form dangling for the delete. The dialogs go last because the form was
    // given a reference to them.
    void cleanup()
    {
        delete m_form;
        m_main.reset();
        m_dialogs.reset();
    }

    void controlsAndTabOrder()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Go To Line"));
        QVERIFY(m_form->isWindow());
        QCOMPARE(m_form->parentWidget(), m_main.get());
        // A fixed size in pixels.
        QCOMPARE(m_form->size(), QSize(265, 134));

        auto* go = control<QPushButton>("btnGo");
        auto* cancel = control<QPushButton>("btnCancel");
        QCOMPARE(go->text(), QStringLiteral("Go To Line"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // What a screen reader says: the captions a sighted user reads.
        const auto spoken = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        QCOMPARE(spoken(m_form), QStringLiteral("Go To Line"));
        QCOMPARE(spoken(m_box), QStringLiteral("Enter Line Number:"));
        QCOMPARE(spoken(go), QStringLiteral("Go To Line"));
        QCOMPARE(spoken(cancel), QStringLiteral("Cancel"));
        // Neither button is default or auto-default, so Enter in the box presses nothing;
        // enterAndEscTriggerNothing checks this.
        for (QPushButton* button : {go, cancel})
            QVERIFY(!button->isDefault() && !button->autoDefault());
        // Five characters cap typed numbers at 99999, the "largest typable" row of go.
        QCOMPARE(m_box->maxLength(), 5);

        // The prompt label is found by its caption, not by its name; if several labels matched,
        // the last one would be kept.
        const QLabel* label = nullptr;
        for (const QLabel* candidate : m_form->findChildren<QLabel*>())
            if (candidate->text() == QStringLiteral("Enter Line Number:"))
                label = candidate;
        QVERIFY(label);
        QCOMPARE(label->font().pointSize(), 10);

        // Tab order: the box, then Go, then Cancel.
        QCOMPARE(m_box->nextInFocusChain(), go);
        QCOMPARE(go->nextInFocusChain(), cancel);
    }

    // Go with the box holding text (typed or pasted) and the editor's selection
    // at [before, before + 2): where the caret lands, or the error shown.
    void go_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("caret"); // -1: the error, nothing moves
        QTest::addColumn<QString>("error");

        // 29 + 1 = 30, a point inside "last", so the selection [30, 32) does not touch the start
        // of any line.
        const int inLast = int(at(QStringLiteral("last"))) + 1;
        const QString noError;
        QTest::newRow("1: start of the document") << QStringLiteral("1") << inLast << 0 << noError;
        QTest::newRow("a middle line")
            << QStringLiteral("3") << inLast << int(at(QStringLiteral("third"))) << noError;
        // "line\nthird" occurs only at the end of the second line, at 18, so 18 - 3 = 15 puts the
        // selection inside "second". A 0 takes the caret to that line's start, 11.
        QTest::newRow("0: start of the caret's line")
            << QStringLiteral("0") << int(at(QStringLiteral("line\nthird"))) - 3
            << int(at(QStringLiteral("second"))) << noError;
        // 00002 is read as 2, the second line, at 11.
        QTest::newRow("leading zeros")
            << QStringLiteral("00002") << inLast << int(at(QStringLiteral("second"))) << noError;
        QTest::newRow("pasted plus sign")
            << QStringLiteral("+4") << 1 << int(at(QStringLiteral("last"))) << noError;
        // Past the end: the last line; before the start: the start.
        const int last = int(at(QStringLiteral("last")));
        QTest::newRow("past the end") << QStringLiteral("5") << 0 << last << noError;
        QTest::newRow("largest typable") << QStringLiteral("99999") << 0 << last << noError;
        QTest::newRow("pasted negative") << QStringLiteral("-5") << inLast << 0 << noError;

        // Each message quotes the box's exact text, blanks included, between single quotes.
        QTest::newRow("empty") << QString() << inLast << -1
                               << QStringLiteral("'' is not a valid integer value.");
        QTest::newRow("pasted letters") << QStringLiteral("abc") << inLast << -1
                                        << QStringLiteral("'abc' is not a valid integer value.");
        // A leading blank makes the number invalid; it is not trimmed away.
        QTest::newRow("pasted blank") << QStringLiteral(" 3") << inLast << -1
                                      << QStringLiteral("' 3' is not a valid integer value.");
        QTest::newRow("sign alone") << QStringLiteral("-") << inLast << -1
                                    << QStringLiteral("'-' is not a valid integer value.");
        QTest::newRow("hex") << QStringLiteral("0x1") << inLast << -1
                             << QStringLiteral("'0x1' is not a valid integer value.");
    }

    // Selects two characters at before, fills the box, shows the form and presses Go by calling
    // its slot, then checks the error outcome or the caret outcome, depending on caret.
    void go()
    {
        QFETCH(QString, box);
        QFETCH(int, before);
        QFETCH(int, caret);
        QFETCH(QString, error);

        m_edit->select(before, 2);
        m_box->setText(box);
        m_form->show();
        // The spy is created after show, so it counts only a finished signal sent by Go.
        QSignalSpy finished(m_form, &QDialog::finished);
        m_form->btnGoClick();

        // The error outcome: one Error box with OK and the application title as its caption. The
        // form stays open and unfinished, and the box text, the selection and the focus are all as
        // they were.
        if (caret < 0) {
            QCOMPARE(m_dialogs->boxes.size(), 1);
            const auto& shown = m_dialogs->boxes.constFirst();
            QCOMPARE(shown.text, error);
            QCOMPARE(shown.caption, QStringLiteral("Noteloom v2.01"));
            QCOMPARE(shown.icon, platform::Dialogs::Icon::Error);
            QCOMPARE(shown.buttons, platform::Dialogs::Buttons::Ok);
            QVERIFY(finished.isEmpty());
            QVERIFY(m_form->isVisible());
            QCOMPARE(m_box->text(), box);
            QCOMPARE(m_edit->selStart(), before);
            QCOMPARE(m_edit->selLength(), 2);
            QCOMPARE(m_main->focusWidget(), m_elsewhere);
        } else {
            QVERIFY(m_dialogs->boxes.isEmpty());
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.constFirst().constFirst().toInt(), int(QDialog::Accepted));
            QVERIFY(!m_form->isVisible());
            QCOMPARE(m_box->text(), QString());
            QCOMPARE(m_edit->selStart(), caret);
            QCOMPARE(m_edit->selLength(), 0);
            QCOMPARE(m_main->focusWidget(), m_edit->view());
        }
    }

    // With a callback that returns no editor, Go still rejects bad text with the usual message,
    // and it accepts a valid number by closing the form and emptying the box.
    void withoutAnEditorGoOnlyChecksAndCloses()
    {
        // Lives on the stack, parented to m_main; its destructor runs at the end of the test,
        // before cleanup resets m_main.
        editing::TfrmGoto form(
            *m_dialogs, [] { return static_cast<RichEdit*>(nullptr); }, m_main.get());
        auto* box = form.findChild<QLineEdit*>(QStringLiteral("editLine"));
        box->setText(QStringLiteral("x"));
        form.show();
        form.btnGoClick();
        QCOMPARE(m_dialogs->texts(),
                 QStringList{QStringLiteral("'x' is not a valid integer value.")});
        box->setText(QStringLiteral("2"));
        form.btnGoClick();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(box->text(), QString());
    }

    void typingTakesDigitsOnlyButPasteTakesAnything()
    {
        m_form->show();
        QTest::keyClicks(m_box, QStringLiteral("12a-345678"));
        // The letter and the dash are dropped, and the five-character limit stops the typing at
        // 12345.
        QCOMPARE(m_box->text(), QStringLiteral("12345"));

        // Backspace leaves 1234; the shifted letter and the space that follow are both refused.
        QTest::keyClick(m_box, Qt::Key_Backspace);
        QTest::keyClick(m_box, Qt::Key_A, Qt::ShiftModifier);
        QTest::keyClick(m_box, Qt::Key_Space);
        QCOMPARE(m_box->text(), QStringLiteral("1234"));

        // An input method's text is typing too: only its digits go in.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("x9"));
        QApplication::sendEvent(m_box, &composed);
        // Of the committed text x9, only the 9 goes in, after 1234.
        QCOMPARE(m_box->text(), QStringLiteral("12349"));

        // Ctrl+A selects everything, so the paste replaces it; a pasted sign and letter are kept.
        QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QStringLiteral("-5x"));
        QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_box->text(), QStringLiteral("-5x"));

        // A long paste is cut at five characters.
        QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QStringLiteral("1234567"));
        QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_box->text(), QStringLiteral("12345"));
    }

    void cancelAndCloseKeepTheText_data()
    {
        QTest::addColumn<bool>("titleBarClose");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close button") << true;
    }

    // Cancel and the title bar's close both finish the form as Rejected and hide it. The box keeps
    // its text, the caret stays at 25 (23 + 2), and no box is shown.
    void cancelAndCloseKeepTheText()
    {
        QFETCH(bool, titleBarClose);
        m_edit->select(at(QStringLiteral("third")) + 2, 0);
        m_box->setText(QStringLiteral("1"));
        m_form->show();
        QSignalSpy finished(m_form, &QDialog::finished);
        if (titleBarClose)
            m_form->close();
        else
            m_form->btnCancelClick();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.constFirst().constFirst().toInt(), int(QDialog::Rejected));
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_box->text(), QStringLiteral("1"));
        QCOMPARE(m_edit->selStart(), at(QStringLiteral("third")) + 2);
        QVERIFY(m_dialogs->boxes.isEmpty());
    }

    void wrappedPiecesAreLines()
    {
        QString paragraph;
        // Ten words of six characters and thirty of seven make 270 characters, more than one row
        // of a 200-pixel-wide editor holds.
        for (int i = 0; i < 40; ++i)
            paragraph += QStringLiteral("word%1 ").arg(i);
        m_edit->setFixedWidth(200);
        m_edit->setWordWrap(true);
        m_edit->setText(paragraph + QStringLiteral("\nnext"));
        // The first paragraph wraps into at least three rows.
        QTRY_VERIFY(m_edit->lineIndex(2) > 0 && m_edit->lineIndex(2) < paragraph.size());
        const qsizetype second = m_edit->lineIndex(1);
        QVERIFY(second > 0 && second < m_edit->lineIndex(2));

        // The caret starts inside "next", past the paragraph and its newline, so Go has to move it
        // backwards.
        m_edit->select(paragraph.size() + 2, 0);
        m_box->setText(QStringLiteral("2"));
        m_form->show();
        m_form->btnGoClick();
        QCOMPARE(m_edit->selStart(), second);
        // Column 0 of the second row.
        QCOMPARE(m_edit->caretPos(), QPoint(0, 1));
    }

    // Return, keypad Enter and Esc on the box, the form or Go change nothing. Only Return on the
    // focused Cancel button acts, and it acts as a press of that button.
    void enterAndEscTriggerNothing()
    {
        m_edit->select(2, 0);
        m_box->setText(QStringLiteral("3"));
        m_form->show();
        QSignalSpy finished(m_form, &QDialog::finished);
        QTest::keyClick(m_box, Qt::Key_Return);
        QTest::keyClick(m_box, Qt::Key_Enter, Qt::KeypadModifier);
        for (QWidget* target : {static_cast<QWidget*>(m_box), static_cast<QWidget*>(m_form),
                                static_cast<QWidget*>(control<QPushButton>("btnGo"))})
            QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(finished.isEmpty());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_box->text(), QStringLiteral("3"));
        QCOMPARE(m_edit->selStart(), 2);
        QVERIFY(m_dialogs->boxes.isEmpty());

        // Enter on a focused button presses that button.
        QTest::keyClick(control<QPushButton>("btnCancel"), Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.constFirst().constFirst().toInt(), int(QDialog::Rejected));
        QCOMPARE(m_edit->selStart(), 2);
    }
};

NOTELOOM_TEST_MAIN(GotoFormTest)
#include "tst_gotoform.moc"
