// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowTest.h"
#include "TestMain.h"

#include "app/CommandRunner.h"
#include "app/mainform2.h"
#include "documents/FileCommands.h"
#include "documents/Workspace.h"
#include "platform/ErrorGuard.h"
#include "platform/PlatformError.h"
#include "platform/RichEdit.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using Answer = platform::Dialogs::Answer;
using Buttons = platform::Dialogs::Buttons;
using documents::FileCommands;

// Files changed, replaced and deleted by another program under open tabs,
// through the real main window.
class DiskChangesTest : public testsupport::MainWindowTest
{
    Q_OBJECT

    QString m_file;

    // Opens m_file in a second tab with the caret on its second line.
    platform::RichEdit* openFile()
    {
        platform::RichEdit* editor = workspace().AddEditorTab(m_file);
        editor->select(editor->lineIndex(1), 0);
        return editor;
    }
    // What another program does to the file.
    void change(const QString& how)
    {
        if (how == QLatin1String("rewritten")) {
            QFile f(m_file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("other\nlines\nfrom\nelsewhere\n");
        } else if (how == QLatin1String("replaced")) {
            // Same size, new inode: only the inode tells.
            const QString temp = m_file + QStringLiteral(".tmp");
            testsupport::writeFile(temp, "ONE\nTWO\nTHREE\n");
            QVERIFY(::rename(QFile::encodeName(temp).constData(),
                             QFile::encodeName(m_file).constData()) == 0);
        } else {
            QVERIFY(QFile::remove(m_file));
        }
    }

private Q_SLOTS:
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    void init()
    {
        startMainWindow();
        m_file =
            testsupport::writeFile(m_dir->filePath(QStringLiteral("a.txt")), "one\ntwo\nthree\n");
    }

    void cleanup() { stopMainWindow(); }

    void changeUnderAnOpenTab_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text"); // the tab's text afterwards
        QTest::newRow("rewritten, Yes reloads")
            << "rewritten" << false << int(Answer::Yes) << "other\nlines\nfrom\nelsewhere\n";
        QTest::newRow("rewritten, No keeps")
            << "rewritten" << false << int(Answer::No) << "one\ntwo\nthree\n";
        QTest::newRow("replaced, Yes reloads")
            << "replaced" << false << int(Answer::Yes) << "ONE\nTWO\nTHREE\n";
        QTest::newRow("replaced under changes, Yes drops them")
            << "replaced" << true << int(Answer::Yes) << "ONE\nTWO\nTHREE\n";
        QTest::newRow("replaced under changes, No keeps them")
            << "replaced" << true << int(Answer::No) << "+one\ntwo\nthree\n";
        QTest::newRow("deleted") << "deleted" << false << int(Answer::Ok) << "one\ntwo\nthree\n";
        QTest::newRow("deleted under changes")
            << "deleted" << true << int(Answer::Ok) << "+one\ntwo\nthree\n";
    }

    void changeUnderAnOpenTab()
    {
        QFETCH(QString, how);
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(QString, text);
        platform::RichEdit* editor = openFile();
        if (modified) {
            editor->select(0, 0);
            editor->setSelText(QStringLiteral("+"));
            editor->select(editor->lineIndex(1), 0);
        }
        workspace().setActiveIndex(0);
        m_main->fileCommands().checkDiskChanges();
        QVERIFY(m_dialogs.boxes.isEmpty());

        change(how);
        m_dialogs.answers = {Answer(answer)};
        m_main->fileCommands().checkDiskChanges();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        const auto& box = m_dialogs.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Noteloom v2.01"));
        if (how == QLatin1String("deleted")) {
            QCOMPARE(box.text, FileCommands::deletedNotice(m_file));
            QCOMPARE(box.buttons, Buttons::Ok);
        } else {
            QCOMPARE(box.text, FileCommands::reloadQuestion(m_file, modified));
            QVERIFY(box.text.startsWith(QStringLiteral("The file ") + m_file +
                                        QStringLiteral(" was changed by another program. Reload "
                                                       "it?")));
            QCOMPARE(box.buttons, Buttons::YesNo);
        }
        // The tab asked about is the one shown.
        QCOMPARE(workspace().activeEditor(), editor);
        QCOMPARE(editor->text(), text);
        const bool reloaded = answer == int(Answer::Yes);
        QCOMPARE(editor->isModified(), !reloaded && (modified || how == QLatin1String("deleted")));
        if (reloaded)
            QCOMPARE(editor->caretPos().y(), 1);

        // Asked once per change.
        m_main->fileCommands().checkDiskChanges();
        QCOMPARE(m_dialogs.boxes.size(), 1);

        // A deleted file is written back by Save, without a question.
        if (how == QLatin1String("deleted")) {
            trigger("fileSave");
            QCOMPARE(m_dialogs.boxes.size(), 1);
            QCOMPARE(contents(m_file), text.toUtf8());
            QVERIFY(!editor->isModified());
        }
    }

    void saveOntoAChangedFileAsks()
    {
        platform::RichEdit* editor = openFile();
        editor->setSelText(QStringLiteral("mine "));
        change(QStringLiteral("rewritten"));
        const QByteArray theirs = contents(m_file);

        m_dialogs.answers = {Answer::No};
        trigger("fileSave");
        QCOMPARE(m_dialogs.texts(), QStringList{FileCommands::overwriteQuestion(m_file)});
        QCOMPARE(m_dialogs.boxes.first().buttons, Buttons::YesNo);
        QCOMPARE(contents(m_file), theirs);
        QVERIFY(editor->isModified());
        // No closes nothing either: Close keeps the tab.
        m_dialogs.answers = {Answer::Yes, Answer::No};
        trigger("fileClose");
        QCOMPARE(workspace().count(), 2);
        // The change was reported: coming back to the window asks no more.
        m_dialogs.boxes.clear();
        m_main->fileCommands().checkDiskChanges();
        QVERIFY(m_dialogs.boxes.isEmpty());

        m_dialogs.answers = {Answer::Yes};
        trigger("fileSave");
        QCOMPARE(m_dialogs.texts(), QStringList{FileCommands::overwriteQuestion(m_file)});
        QCOMPARE(contents(m_file), QByteArray("one\nmine two\nthree\n"));
        QVERIFY(!editor->isModified());
        // Saved: the file on disk is the tab's own again.
        trigger("fileSave");
        m_main->fileCommands().checkDiskChanges();
        QCOMPARE(m_dialogs.boxes.size(), 1);
    }

    // The same file in two tabs: a save from one is this program's own write,
    // which the other tab is neither asked about nor blamed for.
    void aSaveInOneOfTwoTabsOfAFileAsksNothing()
    {
        platform::RichEdit* first = openFile();
        platform::RichEdit* second = openFile();
        workspace().setActiveIndex(1);
        first->setSelText(QStringLiteral("first "));
        trigger("fileSave");
        m_main->fileCommands().checkDiskChanges();
        QCOMPARE(workspace().activeEditor(), first);
        workspace().setActiveIndex(2);
        second->setSelText(QStringLiteral("second "));
        trigger("fileSave");
        m_main->fileCommands().checkDiskChanges();
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(contents(m_file), QByteArray("one\nsecond two\nthree\n"));
        // Another program's change is still told to both.
        change(QStringLiteral("rewritten"));
        m_dialogs.answers = {Answer::No, Answer::No};
        m_main->fileCommands().checkDiskChanges();
        QCOMPARE(m_dialogs.boxes.size(), 2);
    }

    // A reload that cannot read the file fails with its error and leaves the
    // tab's text as it was: Save must not write an empty tab over the file.
    void aFailedReloadKeepsTheText()
    {
        platform::RichEdit* editor = openFile();
        editor->setSelText(QStringLiteral("mine "));
        QVERIFY(QFile::remove(m_file));
        QVERIFY(QDir().mkdir(m_file));
        m_dialogs.answers = {Answer::Yes};
        bool failed = false;
        try {
            m_main->fileCommands().checkDiskChanges();
        } catch (const platform::PlatformError&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(m_dialogs.texts(), QStringList{FileCommands::reloadQuestion(m_file, true)});
        QCOMPARE(editor->text(), QStringLiteral("one\nmine two\nthree\n"));
        QVERIFY(editor->isModified());
    }

    // Nobody calls the check: the window coming back, or the watcher while
    // it is active, does; a command or a lock in the way makes it wait.
    void theCheckComesByItself_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("activation") << "activation";
        QTest::newRow("activation during a command") << "command";
        QTest::newRow("activation while locked") << "locked";
        QTest::newRow("watcher") << "watcher";
    }

    void theCheckComesByItself()
    {
        QFETCH(QString, cause);
        openFile();
        app::CommandRunner& runner = m_main->commandRunner();
        const auto activate = [] { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive); };
        m_dialogs.answers = {Answer::No};
        if (cause == QLatin1String("watcher")) {
            m_main->show();
            m_main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
            change(QStringLiteral("rewritten"));
        } else if (cause == QLatin1String("command")) {
            runner.run([&] {
                change(QStringLiteral("rewritten"));
                activate();
                QVERIFY(m_dialogs.boxes.isEmpty());
            });
        } else if (cause == QLatin1String("locked")) {
            runner.setLocked(true);
            change(QStringLiteral("rewritten"));
            activate();
            QTest::qWait(50);
            QVERIFY(m_dialogs.boxes.isEmpty());
            runner.setLocked(false);
        } else {
            change(QStringLiteral("rewritten"));
            activate();
        }
        QTRY_COMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().text, FileCommands::reloadQuestion(m_file, false));
        // Once asked, the same change asks no more.
        activate();
        QTest::qWait(50);
        QCOMPARE(m_dialogs.boxes.size(), 1);
    }
};

NOTELOOM_TEST_MAIN(DiskChangesTest)
#include "tst_diskchanges.moc"
