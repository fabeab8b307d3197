// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "app/mainform2.h"
#include "documents/Workspace.h"
#include "editing/replaceform.h"
#include "editing/ViewOptions.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/Shape.h"
#include "settings/Settings.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

// Appearance and clipboard commands through the real main window.
class EditAndViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<settings::SettingsFile> m_settings;
    // Holds the queued answers the tests script (colors, fonts) and records what each dialog was
    // opened with (colorDialogs, fontDialogs) and each message box shown; init resets it to empty
    // before each test.
    testsupport::ScriptedDialogs m_dialogs;
    std::unique_ptr<app::TfrmMain> m_main;

    documents::Workspace& workspace() { return m_main->workspace(); }
    // Looked up by object name, so renaming the tab widget in the main window breaks the toolbar
    // height check.
    QTabWidget* pageControl()
    {
        return m_main->findChild<QTabWidget*>(QStringLiteral("PageControl"));
    }
    QAction* item(const char* name) { return m_main->action(QString::fromLatin1(name)); }
    // Adds two empty tabs to the start-up tab and activates the middle one, so each check covers
    // the active tab and the inactive tabs on both sides of it.
    QList<platform::RichEdit*> threeTabs()
    {
        workspace().AddEditorTab(QString());
        workspace().AddEditorTab(QString());
        workspace().setActiveIndex(1);
        return workspace().editors();
    }
    // A failed check inside the lambda records the failure and returns from the lambda only, so
    // the loop still visits the remaining editors.
    template <typename F> void forEachEditor(F check)
    {
        for (platform::RichEdit* editor : workspace().editors())
            check(editor);
    }

private Q_SLOTS:
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    // Deleting the stored settings first makes each test start from the defaults the checks rely
    // on, such as word wrap on, a 10-point font and black text; the window must be active before
    // key clicks reach its editors.
    void init()
    {
        QFile::remove(settings::SettingsFile::defaultPath());
        m_settings = std::make_unique<settings::SettingsFile>();
        m_dialogs = {};
        m_main = std::make_unique<app::TfrmMain>(m_dialogs, *m_settings, QStringList{});
        m_main->show();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }

    // Settings are not saved here; the next init replaces them after deleting the file.
    void cleanup() { m_main.reset(); }

    // Word wrap starts on, so one trigger turns it off everywhere, a tab added afterwards follows
    // the option, and Ctrl+W turns it back on.
    void wordWrapSwitchesEveryEditor()
    {
        threeTabs();
        item("optionsWordWrap")->trigger();
        forEachEditor([](platform::RichEdit* e) { QVERIFY(!e->wordWrap()); });
        QVERIFY(!item("optionsWordWrap")->isChecked());
        QVERIFY(!workspace().AddEditorTab(QString())->wordWrap());
        // Ctrl+W from inside an editor.
        QTest::keyClick(workspace().activeEditor()->focusProxy(), Qt::Key_W, Qt::ControlModifier);
        forEachEditor([](platform::RichEdit* e) { QVERIFY(e->wordWrap()); });
        QVERIFY(item("optionsWordWrap")->isChecked());
    }

    // The queued red answers the text colour dialog; the font queue then cancels the menu item's
    // dialog and gives the chosen font to the toolbar button's dialog.
    void fontChangeKeepsTheTextColour()
    {
        threeTabs();
        m_dialogs.colors = {QColor(Qt::red)};
        item("colorsFont")->trigger();
        QFont chosen(QStringLiteral("DejaVu Sans"), 15);
        chosen.setItalic(true);
        m_dialogs.fonts = {std::nullopt, chosen};
        item("optionsFontChange")->trigger(); // cancelled: nothing changes
        forEachEditor([](platform::RichEdit* e) { QCOMPARE(e->editorFont().pointSize(), 10); });
        m_main->toolButton(QStringLiteral("btnFont"))->click();
        // The second dialog still opens at 10 points, which shows that the cancel left the font
        // unchanged.
        QCOMPARE(m_dialogs.fontDialogs.last().pointSize(), 10);
        forEachEditor([&](platform::RichEdit* e) {
            QCOMPARE(e->editorFont().pointSize(), 15);
            QVERIFY(e->editorFont().italic());
            QCOMPARE(e->textColor(), QColor(Qt::red));
        });
        QVERIFY(!QGuiApplication::overrideCursor());
        platform::RichEdit* later = workspace().AddEditorTab(QString());
        QCOMPARE(later->editorFont().pointSize(), 15);
        QCOMPARE(later->textColor(), QColor(Qt::red));
    }

    // The colour queue is consumed in order: blue for the right click, a cancel for the left
    // click, yellow for the background item.
    void coloursFollowTheSwatchesAndTheDialogsRememberTheirOwn()
    {
        threeTabs();
        auto* fontSwatch = m_main->findChild<platform::Shape*>(QStringLiteral("shapeFontColor"));
        auto* backSwatch =
            m_main->findChild<platform::Shape*>(QStringLiteral("shapeBackgroundColor"));
        m_settings->write(settings::FontColor,
                          0x00FF00); // the stored colour is not the dialog's
        m_dialogs.colors = {QColor(Qt::blue), std::nullopt, QColor(Qt::yellow)};
        QTest::mouseClick(fontSwatch, Qt::RightButton);
        QTest::mouseClick(fontSwatch, Qt::LeftButton); // cancelled
        item("colorsBackground")->trigger();
        // The first dialog opens at black even though green is stored, so the dialog starts from
        // the editors' colour, not the setting.
        QCOMPARE(m_dialogs.colorDialogs.at(0), QColor(Qt::black));
        // The left click opens the same font colour dialog, now at blue, and its cancel keeps
        // blue.
        QCOMPARE(m_dialogs.colorDialogs.at(1), QColor(Qt::blue));
        QCOMPARE(m_dialogs.colorDialogs.at(2), platform::toQColor(platform::WindowBackgroundColor));
        QCOMPARE(fontSwatch->brushColor(), QColor(Qt::blue));
        QCOMPARE(backSwatch->brushColor(), QColor(Qt::yellow));
        forEachEditor([](platform::RichEdit* e) {
            QCOMPARE(e->textColor(), QColor(Qt::blue));
            QCOMPARE(e->backgroundColor(), QColor(Qt::yellow));
        });
        platform::RichEdit* later = workspace().AddEditorTab(QString());
        QCOMPARE(later->textColor(), QColor(Qt::blue));
        QCOMPARE(later->backgroundColor(), QColor(Qt::yellow));
        // Stored as 0x00BBGGRR.
        QCOMPARE(m_main->viewOptions().textColorValue(later->textColor()), 0xFF0000);
    }

    // Hiding the toolbar gives its 39 pixels to the tab area; QTRY waits for the layout to settle.
    void f2ShowsAndHidesTheToolbar()
    {
        const int tabsHeight = pageControl()->height();
        QTest::keyClick(workspace().activeEditor()->focusProxy(), Qt::Key_F2);
        QVERIFY(m_main->toolbar()->isHidden());
        QVERIFY(!item("viewToolbar")->isChecked());
        QTRY_COMPARE(pageControl()->height(), tabsHeight + 39);
        QTest::keyClick(workspace().activeEditor()->focusProxy(), Qt::Key_F2);
        QVERIFY(!m_main->toolbar()->isHidden());
        QVERIFY(item("viewToolbar")->isChecked());
    }

    // Cut, Copy and Paste are greyed to match the selection and the clipboard,
    // in the Edit menu and the right-click menu alike; the buttons never are.
    void greying_data()
    {
        // The image row puts a picture with no text on the clipboard, so Paste must be greyed even
        // though the clipboard is not empty.
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("selection, text") << true << QStringLiteral("text");
        QTest::newRow("no selection, text") << false << QStringLiteral("text");
        QTest::newRow("selection, a picture") << true << QStringLiteral("image");
        QTest::newRow("nothing") << false << QString();
    }

    void greying()
    {
        QFETCH(bool, selection);
        QFETCH(QString, clipboard);
        platform::RichEdit* editor = workspace().activeEditor();
        editor->setText(QStringLiteral("some text"));
        // Length 4 selects "some"; length 0 leaves the caret at the start.
        editor->select(0, selection ? 4 : 0);
        if (clipboard == QStringLiteral("text")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        } else if (clipboard == QStringLiteral("image")) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QGuiApplication::clipboard()->setImage(image);
        } else {
            QGuiApplication::clipboard()->clear();
        }
        // Paste is expected to be enabled only when the clipboard holds text.
        const bool text = !clipboard.isEmpty() && clipboard != QStringLiteral("image");
        // Emitting aboutToShow runs each menu's greying handler without opening the menu.
        Q_EMIT m_main->menu(QStringLiteral("edit"))->aboutToShow();
        Q_EMIT m_main->menu(QStringLiteral("PopupMenuRightClick"))->aboutToShow();
        for (const char* cut : {"editCut", "editCopy", "rightclickCut", "rightclickCopy"})
            QCOMPARE(item(cut)->isEnabled(), selection);
        for (const char* paste : {"editPaste", "rightclickPaste"})
            QCOMPARE(item(paste)->isEnabled(), text);
        for (const char* button : {"btnUndo", "btnCut", "btnCopy", "btnPaste"})
            QVERIFY(m_main->toolButton(QString::fromLatin1(button))->isEnabled());
        QVERIFY(item("editUndo")->isEnabled());
        QVERIFY(item("editSelectAll")->isEnabled());

        // The keys follow the same rule, and a greyed item's key does nothing.
        QWidget* view = editor->focusProxy();
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        // With a selection, "clip" replaces "some" to give "clip text"; without one, it goes in at
        // the caret at 0 to give "clipsome text"; with no text on the clipboard nothing changes.
        QCOMPARE(editor->text(), !text       ? QStringLiteral("some text")
                                 : selection ? QStringLiteral("clip text")
                                             : QStringLiteral("clipsome text"));
        // The paste changed the text and the caret, so both are reset before the cut check.
        editor->setText(QStringLiteral("some text"));
        editor->select(0, selection ? 4 : 0);
        QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(editor->text(), selection ? QStringLiteral(" text") : QStringLiteral("some text"));
    }

    // While Find and Replace shows, the clipboard commands do nothing wherever
    // they come from; the main menu's keys still act from its boxes.
    void findAndReplaceWindowBlocksTheClipboardCommands()
    {
        editing::TfrmReplace& frmReplace = m_main->frmReplace();
        platform::RichEdit* editor = workspace().activeEditor();
        editor->setText(QStringLiteral("abc"));
        editor->select(0, 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));

        // Ctrl+F from the editor opens Find and Replace, which from here on blocks every paste
        // route tried below and Cut.
        QTest::keyClick(editor->focusProxy(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(frmReplace.isVisible());
        m_main->toolButton(QStringLiteral("btnPaste"))->click();
        item("editPaste")->trigger();
        item("rightclickPaste")->trigger();
        item("editCut")->trigger();
        QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("abc"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));

        // Ctrl+A in the Find box selects the document, not the box.
        auto* find = frmReplace.findChild<QLineEdit*>(QStringLiteral("Find"));
        find->setText(QStringLiteral("xyz"));
        // The editor holds "abc", so a selection length of 3 shows Ctrl+A selected the whole
        // document.
        QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor->selLength(), 3);
        QVERIFY(!find->hasSelectedText());

        frmReplace.hide();
        // Once the window is hidden, pasting works again and "clip" replaces the whole of "abc"
        // that Ctrl+A selected.
        m_main->toolButton(QStringLiteral("btnPaste"))->click();
        QCOMPARE(editor->text(), QStringLiteral("clip"));
    }

    void pasteLeavesTheCaretBehindAndUndoRefreshesTheIndicator()
    {
        platform::RichEdit* editor = workspace().activeEditor();
        editor->setText(QStringLiteral("ab\ncd"));
        // Start 1 and length 3 take "b", the line break and "c", so the paste gives "a" + "XY" +
        // "d".
        editor->select(1, 3); // "b\nc"
        QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
        m_main->toolButton(QStringLiteral("btnPaste"))->click();
        QCOMPARE(editor->text(), QStringLiteral("aXYd"));
        // The caret ends after the pasted text, at 1 + 2 = 3, with nothing selected.
        QCOMPARE(editor->selStart(), 3);
        QCOMPARE(editor->selLength(), 0);
        m_main->toolButton(QStringLiteral("btnUndo"))->click();
        QCOMPARE(editor->text(), QStringLiteral("ab\ncd"));
        // The status panel shows the caret as line, column, both counted from 1, while caretPos
        // counts from 0; QTRY waits for the indicator to update after the undo.
        QTRY_COMPARE(m_main->statusPanel(1)->text(), QStringLiteral("%1, %2")
                                                         .arg(editor->caretPos().y() + 1)
                                                         .arg(editor->caretPos().x() + 1));
        item("editSelectAll")->trigger();
        // Select All takes all five characters of "ab\ncd", the line break counted as one.
        QCOMPARE(editor->selLength(), 5);
    }
};

// The test class is declared in this source file with Q_OBJECT, so its moc output is included
// after the test main.
NOTELOOM_TEST_MAIN(EditAndViewTest)
#include "tst_editandview.moc"
