// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrorGuard.h"
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "app/mainform2.h"
#include "app/Startup.h"
#include "documents/Workspace.h"
#include "platform/RichEdit.h"
#include "settings/Settings.h"

#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace keys = settings;

// The first instance, in this process: it holds the lock and shows the real
// main window while built programs are started beside it.
struct Running
{
    settings::SettingsFile settings;
    testsupport::ScriptedDialogs dialogs;
    app::Startup startup{dialogs, settings};
    app::Course course = startup.settle({});
    std::unique_ptr<app::TfrmMain> main =
        std::make_unique<app::TfrmMain>(dialogs, settings, QStringList());
    Running() { main->show(); }
    ~Running()
    {
        main.reset();
        startup.releaseLock();
    }
};

class HandOffTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    int runSecondStart(const QStringList& arguments, const QString& workingDirectory)
    {
        QProcess second;
        second.setWorkingDirectory(workingDirectory);
        second.start(QStringLiteral(NOTELOOM_EXE), arguments);
        if (!second.waitForFinished(60000))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

private Q_SLOTS:
    void initTestCase()
    {
        platform::setApplicationTitle(QStringLiteral("Noteloom v2.01"));
        // The lock and the window socket sit in a folder named after the
        // application: this process stands in for the running program.
        QCoreApplication::setApplicationName(QStringLiteral("Noteloom"));
    }

    void secondStartHandsItsFileToTheRunningWindow()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("docs"));
        const QString path = m_dir.filePath(QStringLiteral("docs/handed over.txt"));
        testsupport::writeFile(path, "arrived\r\n");

        Running running;
        QCOMPARE(running.course, app::Course::FirstInstance);
        settings::SettingsFile& settings = running.settings;
        testsupport::ScriptedDialogs& dialogs = running.dialogs;
        app::TfrmMain& main = *running.main;
        documents::Workspace& tabs = main.workspace();

        // A relative path, resolved in the second start's own folder; a second
        // argument is ignored.
        QCOMPARE(runSecondStart({QStringLiteral("handed over.txt"), QStringLiteral("other.txt")},
                                m_dir.filePath(QStringLiteral("docs"))),
                 0);
        QTRY_COMPARE(tabs.count(), 2);
        QCOMPARE(main.workspace().activeIndex(), 1);
        QCOMPARE(tabs.caption(1), QStringLiteral("handed over.txt"));
        QCOMPARE(main.workspace().fileNames().at(1), path);
        QCOMPARE(main.workspace().activeEditor()->text(), QStringLiteral("arrived\r\n"));
        QCOMPARE(settings.read(keys::FileToOpen), QString());
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // Many starts at once, each with a file of its own: every file arrives, none
    // wiped from the mailbox by the next start, and each start ends quietly.
    void aBurstOfStartsDeliversEveryFile()
    {
        Running running;
        QCOMPARE(running.course, app::Course::FirstInstance);
        testsupport::ScriptedDialogs& dialogs = running.dialogs;
        app::TfrmMain& main = *running.main;

        const QByteArray text(4096, 'x');
        QStringList expected;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 20; ++i) {
            expected.append(testsupport::writeFile(
                m_dir.filePath(QStringLiteral("burst%1.txt").arg(i, 2, 10, QLatin1Char('0'))),
                text));
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->start(QStringLiteral(NOTELOOM_EXE), {expected.last()});
        }
        for (const auto& start : starts) {
            QTRY_VERIFY_WITH_TIMEOUT(start->state() == QProcess::NotRunning, 120000);
            QCOMPARE(start->exitStatus(), QProcess::NormalExit);
            QCOMPARE(start->exitCode(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(main.workspace().count(), 21, 60000);
        QStringList opened = main.workspace().fileNames().mid(1);
        opened.sort();
        QCOMPARE(opened, expected);
        QVERIFY(dialogs.boxes.isEmpty());
    }
};

NOTELOOM_TEST_MAIN(HandOffTest)
#include "tst_handoff.moc"
