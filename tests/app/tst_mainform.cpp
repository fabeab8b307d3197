// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "platform/ErrorGuard.h"
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "app/Commands.h"
#include "app/mainform2.h"
#include "documents/Workspace.h"
#include "editing/gotoform.h"
#include "editing/replaceform.h"
#include "info/aboutform.h"
#include "info/readmeform.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "printing/printform.h"
#include "printing/PrintTarget.h"
#include "settings/Settings.h"
#include "tray/Trayicon.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <utility>

using settings::SettingsFile;
namespace keys = settings;

// Each test builds its own main window from makeMain, so it can write settings first and pass
// command-line arguments and seams.
class MainFormTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init after the default settings file is deleted, so every test starts from
    // default values.
    std::unique_ptr<SettingsFile> m_settings;
    // Shared by all windows of a test. init clears only its boxes, so tests that count modal
    // dialogs clear modalsShown themselves.
    testsupport::ScriptedDialogs m_dialogs;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        return testsupport::writeFile(m_dir.filePath(name), bytes);
    }

    // Builds a window over the shared scripted dialogs and settings. Arguments stand for the
    // command line; seams are moved in.
    std::unique_ptr<app::TfrmMain> makeMain(const QStringList& arguments = {},
                                            app::TfrmMain::Seams seams = {})
    {
        return std::make_unique<app::TfrmMain>(m_dialogs, *m_settings, arguments, std::move(seams));
    }

private Q_SLOTS:
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    void init()
    {
        // Removing the file before the new SettingsFile is created keeps values from an earlier
        // test out of this one.
        QFile::remove(SettingsFile::defaultPath());
        m_settings = std::make_unique<SettingsFile>();
        m_dialogs.boxes.clear();
    }

    void makeUp()
    {
        auto main = makeMain();
        QCOMPARE(main->windowTitle(), QStringLiteral("Noteloom v2.01"));
        QCOMPARE(main->statusPanel(1)->text(), QStringLiteral("1, 1"));
        QVERIFY(main->statusPanel(2)->text().startsWith(QStringLiteral("Noteloom v2.01 - ")));
        QCOMPARE(main->toolbar()->height(), 39);

        // A few items of every kind: caption, shortcut, status-bar hint, tooltip.
        const struct
        {
            const char* name;
            const char* caption;
            const char* shortcut;
            const char* longHint;
            const char* shortHint;
        } items[] = {
            {"fileOpen", "&Open...", "Ctrl+O", "Open an existing file for editng", "Open"},
            {"fileSaveAs", "Save &As...", "Ctrl+Alt+S",
             "Save the current file to disk with a different name", "Save As"},
            {"fileClose", "&Close", "Ctrl+F4", "Close the current file", "Close"},
            {"editGoto", "&Go To Line...", "Ctrl+G", "Go to a certain line in the file",
             "Go To Line"},
            {"viewToolbar", "&Toolbar", "F2", "Hide or show the toolbar",
             "Hide or show the toolbar"},
            {"wordcount5Letters", "5 &Characters = 1 Word", "",
             "Count the words in the file using 5 characters = 1 word", "5 = 1"},
            {"dateandtimeLong", "&Long", "", "Insert the date and time in long format",
             "Long Date and Time"},
            {"Long3", "&Long", "", "Insert the date and time in long format", "Long Date and Time"},
        };
        // Each action is looked up by object name and checked for its caption, shortcut, status
        // tip and tool tip.
        for (const auto& item : items) {
            QAction* action = main->action(QString::fromLatin1(item.name));
            QVERIFY2(action, item.name);
            QCOMPARE(action->text(), QString::fromLatin1(item.caption));
            QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
            QCOMPARE(action->statusTip(), QString::fromLatin1(item.longHint));
            QCOMPARE(action->toolTip(), QString::fromLatin1(item.shortHint));
        }
        QCOMPARE(main->menu(QStringLiteral("insertDateAndTime"))->menuAction()->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Alt+D")));
        // The date and time button's pop-up repeats the Insert menu's keys.
        const char* const repeated[][2] = {
            {"insertDate", "Date"}, {"insertTime", "Time"}, {"insertDateAndTime", "DateAndTime"}};
        // Each pop-up submenu of the date and time button must carry the same shortcut as its
        // Insert menu counterpart.
        for (const auto& [menu, popup] : repeated)
            QCOMPARE(main->menu(QString::fromLatin1(popup))->menuAction()->shortcut(),
                     main->menu(QString::fromLatin1(menu))->menuAction()->shortcut());

        // Tool buttons in their order, left to right.
        const QStringList order = {QStringLiteral("btnNew"),         QStringLiteral("btnOpen"),
                                   QStringLiteral("btnSave"),        QStringLiteral("btnClose"),
                                   QStringLiteral("btnPrint"),       QStringLiteral("btnUndo"),
                                   QStringLiteral("btnCut"),         QStringLiteral("btnCopy"),
                                   QStringLiteral("btnPaste"),       QStringLiteral("btnReplace"),
                                   QStringLiteral("btnGoto"),        QStringLiteral("btnFont"),
                                   QStringLiteral("btnDateAndTime"), QStringLiteral("btnHelp"),
                                   QStringLiteral("btnMinLock")};
        // Starting at -1 lets a first button at x 0 pass. Every later button must lie strictly to
        // the right of the one before.
        int left = -1;
        for (const QString& name : order) {
            QToolButton* button = main->toolButton(name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY(button->x() > left);
            left = button->x();
        }
        QCOMPARE(main->toolButton(QStringLiteral("btnOpen"))->toolTip(), QStringLiteral("Open"));

        // Every command is live from the start, from its item and its button alike.
        for (const app::Command& command : app::commandTable()) {
            // Commands without a menu item, or without a button, are skipped by the matching
            // check.
            if (QAction* item = main->action(QString::fromLatin1(command.name)))
                QVERIFY2(item->isEnabled(), command.name);
            if (command.button.name)
                QVERIFY2(main->toolButton(QString::fromLatin1(command.button.name))->isEnabled(),
                         command.button.name);
        }
    }

    // A screen reader reads what a sighted user reads; every tool button has a
    // picture, the program's own when the desktop has no icon theme; the keys
    // go to the document from the start and after a change of tab.
    void whatPeopleSeeAndHear()
    {
        const QString desktopTheme = QIcon::themeName();
        // A theme name that does not exist makes theme lookups fail, so the buttons must use the
        // program's own pictures. The desktop theme is restored once the window is built.
        QIcon::setThemeName(QStringLiteral("noteloom-test-no-theme"));
        auto main = makeMain();
        QIcon::setThemeName(desktopTheme);
        const auto spoken = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        for (const app::Command& command : app::commandTable()) {
            if (!command.button.name)
                continue;
            QToolButton* button = main->toolButton(QString::fromLatin1(command.button.name));
            // A picture is required at both 16 and 24 pixels.
            QVERIFY2(!button->icon().pixmap(16).isNull(), command.button.name);
            QVERIFY2(!button->icon().pixmap(24).isNull(), command.button.name);
            // Buttons never take focus, so clicking one leaves the keys in the document.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QVERIFY2(!spoken(button).isEmpty(), command.button.name);
            // The name a screen reader speaks comes from the command table, the same text a
            // sighted user reads.
            QCOMPARE(spoken(button), command.accessibleName());
        }
        QCOMPARE(spoken(main.get()), QStringLiteral("Noteloom v2.01"));
        QCOMPARE(spoken(main->statusPanel(1)), QStringLiteral("1, 1"));
        QCOMPARE(spoken(&main->frmReplace()), QStringLiteral("Find and Replace"));
        QCOMPARE(spoken(main->findChild<QWidget*>(QStringLiteral("shapeFontColor"))),
                 QStringLiteral("Text/Foreground"));

        // The focus is in the document, and a screen reader that looks for
        // the focused object finds the editable text, nothing around it.
        const auto focusIsInTheDocument = [&main](platform::RichEdit* editor) {
            QTRY_COMPARE(QApplication::focusWidget(), editor->view());
            QList<QAccessibleInterface*> focused;
            // A breadth-first walk over the whole accessibility tree, starting from the window,
            // collects every focused widget node.
            QList<QAccessibleInterface*> pending = {
                QAccessible::queryAccessibleInterface(main.get())};
            while (!pending.isEmpty()) {
                QAccessibleInterface* node = pending.takeFirst();
                // Of the widgets (the current tab counts as focused in its bar).
                if (node->state().focused && node->object() && node->object()->isWidgetType())
                    focused.append(node);
                for (int i = 0; i < node->childCount(); ++i)
                    if (QAccessibleInterface* child = node->child(i))
                        pending.append(child);
            }
            QAccessibleInterface* text = QAccessible::queryAccessibleInterface(editor->view());
            // Exactly one focused widget may exist, and it must be the editor's view.
            QCOMPARE(focused, QList<QAccessibleInterface*>{text});
            QCOMPARE(text->role(), QAccessible::EditableText);
            QAccessibleInterface* chain = QAccessible::queryAccessibleInterface(main.get());
            // The chain of focus children is followed down from the window. It stops when a node
            // returns itself as its own focus child, since std::exchange hands back the previous
            // node for that comparison.
            while (QAccessibleInterface* next = chain->focusChild())
                if (std::exchange(chain, next) == next)
                    break;
            QCOMPARE(chain, text);
        };
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        focusIsInTheDocument(main->workspace().activeEditor());
        // A failing QCOMPARE inside the lambda returns only from the lambda, so the test checks
        // for a failure here and stops.
        QVERIFY(!QTest::currentTestFailed());
        main->action(QStringLiteral("fileNew"))->trigger();
        QCOMPARE(main->workspace().count(), 2);
        focusIsInTheDocument(main->workspace().activeEditor());
        QVERIFY(!QTest::currentTestFailed());
        main->toolButton(QStringLiteral("btnNew"))->click();
        focusIsInTheDocument(main->workspace().activeEditor());
        QVERIFY(!QTest::currentTestFailed());
        // Switching back to the first tab must move the keys to that tab's editor.
        main->workspace().setActiveIndex(0);
        focusIsInTheDocument(main->workspace().editors().at(0));
    }

    // A submenu's key opens it with its first item chosen.
    void submenuKeysOpenTheirMenu()
    {
        auto main = makeMain();
        main->move(0, 0);
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        platform::RichEdit* editor = main->workspace().activeEditor();
        // Ctrl+T opens the Insert Time submenu with its first item, timeShort, highlighted. Return
        // then inserts the time into the document.
        QTest::keyClick(editor->view(), Qt::Key_T, Qt::ControlModifier);
        QMenu* time = main->menu(QStringLiteral("insertTime"));
        QTRY_VERIFY(time->isVisible());
        QCOMPARE(time->activeAction(), main->action(QStringLiteral("timeShort")));
        QTest::keyClick(time, Qt::Key_Return);
        QTRY_VERIFY(!editor->text().isEmpty());
        // The key opens the Insert menu's submenu only, not the button pop-up's copy named "Time".
        QVERIFY(!main->menu(QStringLiteral("Time"))->isVisible());
    }

    void longHintsShowInTheFirstPanel()
    {
        auto main = makeMain();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // Hovering over a tool button shows its command's long hint in the status bar.
        QTest::mouseMove(main->toolButton(QStringLiteral("btnOpen")));
        QTRY_COMPARE(main->statusBar()->currentMessage(),
                     QStringLiteral("Open an existing file for editing"));
        // What a menu does for its highlighted item.
        main->action(QStringLiteral("fileSaveAs"))->showStatusText(main->menuBar());
        QTRY_COMPARE(main->statusBar()->currentMessage(),
                     QStringLiteral("Save the current file to disk with a different name"));
    }

    void startsUntitledWithSettingsDefaults()
    {
        auto main = makeMain();
        documents::Workspace& workspace = main->workspace();
        QCOMPARE(workspace.caption(0), QStringLiteral("Untitled1"));
        QCOMPARE(workspace.untitledCount(), 1);
        platform::RichEdit* editor = workspace.activeEditor();
        QVERIFY(editor->wordWrap());
        QCOMPARE(editor->textColor(), QColor(Qt::black));
        QCOMPARE(editor->editorFont().family(), QStringLiteral("Courier New"));
        QCOMPARE(editor->editorFont().pointSize(), 10);
        // With no stored settings the window is placed at 200, 120. The Exit test expects the same
        // values in the written file.
        QCOMPARE(main->pos(), QPoint(200, 120));
        QVERIFY(main->action(QStringLiteral("viewToolbar"))->isChecked());
    }

    void settingsShapeTheFirstEditor()
    {
        m_settings->write(keys::WordWrap, false);
        m_settings->write(keys::ToolbarShown, false);
        m_settings->write(keys::FontSize, 14);
        m_settings->write(keys::FontBold, 1);
        // Stored colours use 0x00BBGGRR, so 0x0000FF has only its red byte set and reads back as
        // red.
        m_settings->write(keys::FontColor, 0x0000FF); // red, as 0x00BBGGRR
        auto main = makeMain();
        platform::RichEdit* editor = main->workspace().activeEditor();
        QVERIFY(!editor->wordWrap());
        QVERIFY(!main->action(QStringLiteral("optionsWordWrap"))->isChecked());
        QVERIFY(!main->action(QStringLiteral("viewToolbar"))->isChecked());
        QVERIFY(main->toolbar()->isHidden());
        QCOMPARE(editor->editorFont().pointSize(), 14);
        QVERIFY(editor->editorFont().bold());
        QCOMPARE(editor->textColor(), QColor(Qt::red));
    }

    // A damaged settings file starts a usable window: a size no screen has and
    // a place far off the screen are put right, and so is an absurd font size.
    void absurdStoredValuesStartAUsableWindow_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The largest int for both sides must still give a window that fits on the screen.
        QTest::newRow("huge") << 0 << 0 << 2147483647 << 2147483647;
        QTest::newRow("far left") << -30000 << 100 << 400 << 300;
        QTest::newRow("far down") << 100 << 30000 << 400 << 300;
        QTest::newRow("above the top") << 100 << -500 << 400 << 300;
        // A negative width and a zero height must still give a window at least 100 by 100.
        QTest::newRow("no size") << 10 << 10 << -5 << 0;
    }

    void absurdStoredValuesStartAUsableWindow()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        m_settings->write(keys::WindowLeft, left);
        m_settings->write(keys::WindowTop, top);
        m_settings->write(keys::WindowWidth, width);
        m_settings->write(keys::WindowHeight, height);
        // The font size is absurd too, and must be brought down to 400 points or less.
        m_settings->write(keys::FontSize, 2147483647);
        auto main = makeMain();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(main->frameGeometry().topLeft()));
        QVERIFY(main->width() <= screen.width() && main->height() <= screen.height());
        QVERIFY(main->width() >= 100 && main->height() >= 100);
        QVERIFY(main->workspace().activeEditor()->editorFont().pointSize() <= 400);
        // The bad values are corrected quietly: no box is shown.
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void commandLineFileBecomesTheFirstTab()
    {
        const QString path = writeFile(QStringLiteral("start.txt"), "from the command line");
        auto main = makeMain({path});
        documents::Workspace& workspace = main->workspace();
        QCOMPARE(workspace.caption(0), QStringLiteral("start.txt"));
        // A file from the command line replaces the untitled tab, so no untitled number is used.
        QCOMPARE(workspace.untitledCount(), 0);
        QCOMPARE(workspace.activeEditor()->text(), QStringLiteral("from the command line"));
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void unreadableCommandLineFileIsReportedAndAnUntitledTabComesUp()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing.txt"));
        auto main = makeMain({path});
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY(m_dialogs.boxes.first().text.contains(path));
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Noteloom v2.01"));
        QCOMPARE(main->workspace().count(), 1);
        QCOMPARE(main->workspace().caption(0), QStringLiteral("Untitled1"));
        // The single tab's file name is empty, which marks it as untitled.
        QCOMPARE(main->workspace().fileNames(), QStringList(QString()));
    }

    // The middle panel: display line and column of the active editor's caret.
    void caretIndicator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        const QString lines = QStringLiteral("abc\ndefg");
        QString paragraph;
        for (int i = 0; i < 40; ++i)
            paragraph += QStringLiteral("word%1 ").arg(i);
        QTest::newRow("start") << lines << false << 0 << 0 << QStringLiteral("1, 1");
        QTest::newRow("third character of the second line")
            << lines << false << 7 << 0 << QStringLiteral("2, 4");
        // The selection from 1 with length 6 ends at offset 7. The indicator shows where the
        // selection ends, not where it starts.
        QTest::newRow("end of a selection") << lines << false << 1 << 6 << QStringLiteral("2, 4");
        // -2 marks a start that is only known after layout: two characters into the second display
        // row, giving "2, 3".
        QTest::newRow("second row of a wrapped paragraph")
            << paragraph << true << -2 << 0 << QStringLiteral("2, 3");
    }

    void caretIndicator()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, shown);
        auto main = makeMain();
        main->resize(500, 400);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        platform::RichEdit* editor = main->workspace().activeEditor();
        editor->setWordWrap(wrap);
        editor->setText(text);
        if (start == -2) {
            // Wrapping depends on the window's size, so the test waits until the paragraph spans
            // more than two display rows.
            QTRY_VERIFY(editor->displayLineCount() > 2);
            start = int(editor->lineIndex(1)) + 2;
        }
        editor->select(start, length);
        QTRY_COMPARE(main->statusPanel(1)->text(), shown);

        // Another editor's event still shows the active editor's place.
        platform::RichEdit* other = main->workspace().AddEditorTab(QString());
        other->setText(QStringLiteral("x\ny\nz"));
        // In "x\ny\nz", offset 5 is the end of the third line, after "z", so the indicator shows
        // "3, 2".
        other->select(5, 0);
        QTRY_COMPARE(main->statusPanel(1)->text(), QStringLiteral("3, 2"));
        main->workspace().setActiveIndex(0);
        // This selection happens in a tab that is no longer active, so the panel keeps showing the
        // first tab's caret.
        other->select(0, 0);
        QTRY_COMPARE(main->statusPanel(1)->text(), shown);
    }

    void goToLineRunsModallyFromTheToolbar()
    {
        auto main = makeMain();
        main->show();
        platform::RichEdit* editor = main->workspace().activeEditor();
        editor->setText(QStringLiteral("one\ntwo\nthree"));
        bool answered = false;
        // Each modal dialog runs the next script in the list, and the script's return value
        // becomes the dialog's result.
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            answered = qobject_cast<editing::TfrmGoto*>(&dialog) != nullptr;
            testsupport::control<QLineEdit>(&dialog, "editLine")->setText(QStringLiteral("3"));
            testsupport::control<QPushButton>(&dialog, "btnGo")->click();
            return dialog.result();
        });
        main->toolButton(QStringLiteral("btnGoto"))->click();
        QCOMPARE(m_dialogs.modalsShown, QStringList{QStringLiteral("frmGoto")});
        QVERIFY(answered);
        QCOMPARE(editor->selStart(), 8);
        QTRY_COMPARE(main->statusPanel(1)->text(), QStringLiteral("3, 1"));
    }

    // The information windows run modally through the seam (F1, the Help menu,
    // the help button's pop-up); Print shows the modeless print window.
    void helpAndPrintAreWired()
    {
        // The PDF printer is passed in as a seam, so printing writes into the temporary folder
        // rather than to a real printer.
        printing::PdfPrinter printer(m_dir.filePath(QStringLiteral("out.pdf")));
        app::TfrmMain::Seams seams;
        seams.printer = &printer;
        auto main = makeMain({}, std::move(seams));
        main->show();
        printing::TfrmPrint& frmPrint = main->frmPrint();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        // The scripted dialogs are shared, so modal dialogs from earlier tests are cleared before
        // counting.
        m_dialogs.modalsShown.clear();

        // Centred on the main window from their first showing, at their own size.
        QList<QPoint> offCentre;
        const auto recordCentre = [&](QDialog& dialog) {
            offCentre.append(dialog.frameGeometry().center() - main->frameGeometry().center());
            // Accepted simply closes each information window once its position has been recorded.
            return int(QDialog::Accepted);
        };
        m_dialogs.modalScripts = {recordCentre, recordCentre};
        QTest::keyClick(main.get(), Qt::Key_F1);
        main->action(QStringLiteral("helpAbout"))->trigger();
        QCOMPARE(m_dialogs.modalsShown,
                 QStringList({QStringLiteral("frmReadMe"), QStringLiteral("frmAbout")}));
        QCOMPARE(offCentre.size(), 2);
        for (const QPoint& offset : offCentre)
            QVERIFY2(offset.manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
        QMenu* popup = main->menu(QStringLiteral("PopupMenuHelp"));
        // The help pop-up holds ReadMe, a separator and About, in that order.
        QCOMPARE(popup->actions().size(), 3);
        QCOMPARE(popup->actions().at(0)->text(), QStringLiteral("&ReadMe"));
        QVERIFY(popup->actions().at(1)->isSeparator());
        QCOMPARE(popup->actions().at(2)->text(), QStringLiteral("&About..."));

        QToolButton* print = main->toolButton(QStringLiteral("btnPrint"));
        QVERIFY(print->isEnabled());
        print->click();
        QTRY_VERIFY(frmPrint.isVisible());
        frmPrint.hide();
    }

    void textToolsAreWired()
    {
        auto main = makeMain();
        platform::RichEdit* editor = main->workspace().activeEditor();
        editor->setText(QStringLiteral(">> hello   world\n"));
        main->action(QStringLiteral("toolsCleanup"))->trigger();
        // Cleanup removes the leading ">> " and squeezes the run of spaces into one.
        QCOMPARE(editor->text(), QStringLiteral("hello world\n"));
        main->action(QStringLiteral("wordcountEachWord"))->trigger();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Word Count"));
        main->action(QStringLiteral("programmingLinesOfCode"))->trigger();
        QCOMPARE(m_dialogs.boxes.last().caption, QStringLiteral("Lines of Code Count"));

        // The same insertion from the menu and from the button's pop-up.
        editor->setText(QString());
        main->action(QStringLiteral("dateandtimeLong"))->trigger();
        const QString once = editor->text();
        QVERIFY(!once.isEmpty());
        main->action(QStringLiteral("Long3"))->trigger();
        // The pop-up item inserts the same long date and time text as the menu item, so the text
        // doubles in length.
        QCOMPARE(editor->text().size(), 2 * once.size());
    }

    void popUpsOpenAtTheButtonsRightEdge_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("menu");
        QTest::newRow("date and time")
            << QStringLiteral("btnDateAndTime") << QStringLiteral("PopupMenuDateAndTime");
        QTest::newRow("help") << QStringLiteral("btnHelp") << QStringLiteral("PopupMenuHelp");
    }

    void popUpsOpenAtTheButtonsRightEdge()
    {
        QFETCH(QString, button);
        QFETCH(QString, menu);
        auto main = makeMain();
        main->move(0, 0); // room for the menu on the small offscreen screen
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        m_dialogs.modalsShown.clear();
        QToolButton* toolButton = main->toolButton(button);
        toolButton->click();
        QMenu* popup = main->menu(menu);
        QTRY_VERIFY(popup->isVisible());
        // The pop-up's top-left corner sits at the button's right edge, one pixel above its top.
        const QPoint expected = toolButton->mapToGlobal(QPoint(toolButton->width(), -1));
        QCOMPARE(popup->pos(), expected);
        popup->hide();
        // Opening a pop-up runs no modal dialog.
        QVERIFY(m_dialogs.modalsShown.isEmpty());
    }

    // The offscreen desktop has no notification area: the close box minimises
    // the window to the taskbar rather than hiding it where nothing can reach it.
    void closeBoxWithoutANotificationAreaMinimises()
    {
        auto main = makeMain();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // No notification area exists, so close() is refused and the window is minimised instead.
        QVERIFY(main->trayIcon().NoShell());
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());
        QVERIFY(main->isMinimized());
        main->RestoreFromTray();
        QVERIFY(!main->isMinimized());
        QVERIFY(main->isVisible());
    }

    // The handler reads the mailbox, empties it and opens what it held.
    void openRequest_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("errors");
        QTest::newRow("a file") << QStringLiteral("handed.txt") << 2 << 0;
        QTest::newRow("nothing pending") << QString() << 1 << 0;
        QTest::newRow("a vanished file") << QStringLiteral("gone.txt") << 1 << 1;
    }

    void openRequest()
    {
        QFETCH(QString, mailbox);
        QFETCH(int, tabs);
        QFETCH(int, errors);
        writeFile(QStringLiteral("handed.txt"), "handed over");
        auto main = makeMain();
        main->showMinimized();
        // The request is written only after the window exists, so the handler, not start-up, is
        // what reads it.
        m_settings->write(keys::FileToOpen,
                          mailbox.isEmpty() ? QString() : m_dir.filePath(mailbox));
        main->WMOpenRequest();
        // The key is always emptied, whether it named a file, nothing, or a file that no longer
        // exists.
        QCOMPARE(m_settings->read(keys::FileToOpen), QString());
        QCOMPARE(main->workspace().count(), tabs);
        QCOMPARE(m_dialogs.boxes.size(), errors);
        // Each request also brings the minimised window back, even when nothing is opened.
        QVERIFY(!main->isMinimized());
        QVERIFY(main->isVisible());
        if (tabs == 2) {
            QCOMPARE(main->workspace().activeIndex(), 1);
            QCOMPARE(main->workspace().caption(1), QStringLiteral("handed.txt"));
        }
    }

    // A file handed over while a command asks something waits for the command
    // to end: the command goes on with the document it asked about.
    void handOffDuringExitsQuestionSavesTheAskedDocument()
    {
        const QString asked = writeFile(QStringLiteral("asked.txt"), "old");
        const QString handed = writeFile(QStringLiteral("handed.txt"), "handed over");
        auto main = makeMain({asked});
        main->workspace().activeEditor()->selectAll();
        main->workspace().activeEditor()->setSelText(QStringLiteral("typed"));
        // whileOpen runs while the scripted box is showing. The request is taken at once, since
        // the key is emptied, but its file must not open yet.
        m_dialogs.whileOpen = [&] {
            m_settings->write(keys::FileToOpen, handed);
            main->WMOpenRequest();
            QCOMPARE(m_settings->read(keys::FileToOpen), QString());
        };
        m_dialogs.answers = {platform::Dialogs::Answer::Yes};
        main->action(QStringLiteral("fileExit"))->trigger();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        // Exit goes on and closes every tab, so the handed file never gets a tab of its own.
        QCOMPARE(main->workspace().count(), 0);
        QFile savedAsked(asked);
        QVERIFY(savedAsked.open(QIODevice::ReadOnly));
        // Yes saved the document the question was about, not the handed file, which keeps its
        // original bytes.
        QCOMPARE(savedAsked.readAll(), QByteArray("typed"));
        QFile untouched(handed);
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), QByteArray("handed over"));
    }

    void handOffDuringSaveAsOpensWhenItEnds()
    {
        const QString handed = writeFile(QStringLiteral("handed.txt"), "handed over");
        auto main = makeMain();
        main->workspace().activeEditor()->setSelText(QStringLiteral("typed"));
        m_dialogs.whileOpen = [&] {
            m_settings->write(keys::FileToOpen, handed);
            main->WMOpenRequest();
            // While the Save As dialog is open, the request opens nothing.
            QCOMPARE(main->workspace().count(), 1);
        };
        m_dialogs.fileNames = {m_dir.filePath(QStringLiteral("saved.txt"))};
        main->action(QStringLiteral("fileSaveAs"))->trigger();
        QCOMPARE(main->workspace().caption(0), QStringLiteral("saved.txt"));
        QCOMPARE(main->workspace().editors().first()->text(), QStringLiteral("typed"));
        // The held request opens only after Save As ends, so the test waits for the second tab to
        // appear and become active.
        QTRY_COMPARE(main->workspace().count(), 2);
        QCOMPARE(main->workspace().caption(1), QStringLiteral("handed.txt"));
        QCOMPARE(main->workspace().activeIndex(), 1);
    }
};

NOTELOOM_TEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
