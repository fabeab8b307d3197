// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrorGuard.h"
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "app/mainform2.h"
#include "app/Startup.h"
#include "platform/SingleInstance.h"
#include "settings/Settings.h"

#include "documents/RecentFiles.h"
#include "documents/Workspace.h"
#include "platform/RichEdit.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

using app::Course;
using settings::SettingsFile;
namespace keys = settings;

// Drives app::Startup against a held NamedLock and a listening MessageWindow to see which Course
// settle returns, what it leaves in the FileToOpen mailbox and which message boxes it raises, and
// checks how app::commandLineFiles turns argv into absolute paths.
class StartupTest : public QObject
{
    Q_OBJECT

    const QString windowClass = app::TfrmMain::WindowClassName.toString();
    // Startup takes this lock, as the probes at 126 and 192 show, so holding it here makes Startup
    // see another instance.
    const QString lockName = QStringLiteral("SINGLE.MUTEX");

private Q_SLOTS:
    // Boxes from Startup carry this title as their caption, checked at 114 and 210.
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    // Empties the mailbox before each test, so a path left by an earlier test does not count as
    // waiting, which would make settle wait as it does at 110.
    void init() { SettingsFile().write(keys::FileToOpen, QString()); }

    // Every argument is a file, whatever it looks like, made absolute in the
    // folder the program was started in.
    void commandLineFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        // The trailing slash lets relative arguments be expected as plain concatenations, e.g.
        // here + "notes.txt".
        const QString here = QDir::currentPath() + QLatin1Char('/');
        QTest::newRow("relative") << QStringList{QStringLiteral("notes.txt")}
                                  << QStringList{here + QStringLiteral("notes.txt")};
        QTest::newRow("absolute") << QStringList{QStringLiteral("/a/b.txt")}
                                  << QStringList{QStringLiteral("/a/b.txt")};
        QTest::newRow("named like a Qt option")
            << QStringList{QStringLiteral("-reverse"), QStringLiteral("-style=x")}
            << QStringList{here + QStringLiteral("-reverse"), here + QStringLiteral("-style=x")};
        // The "--" itself is dropped from the result, and what follows it is still a file.
        QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("-platform")}
                                  << QStringList{here + QStringLiteral("-platform")};
        // With only the program name in argv, the result is empty, so argv[0] is skipped.
        QTest::newRow("none") << QStringList{} << QStringList{};
    }

    void commandLineFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        // Each argument needs its own byte array because argv holds raw pointers into them; bytes
        // is not changed after argv is filled, so those pointers stay valid.
        QList<QByteArray> bytes{QByteArrayLiteral("noteloom")};
        for (const QString& argument : arguments)
            bytes.append(argument.toUtf8());
        std::vector<const char*> argv;
        for (const QByteArray& argument : bytes)
            argv.push_back(argument.constData());
        QCOMPARE(app::commandLineFiles(int(argv.size()), argv.data()), files);
    }

    // A relative command-line file is saved where it was found, even after
    // Open has moved the working folder elsewhere.
    void aRelativeCommandLineFileIsSavedInItsOwnFolder()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("first"));
        QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
        const QString original = dir.filePath(QStringLiteral("first/notes.txt"));
        testsupport::writeFile(original, "old");
        const QString started = QDir::currentPath();
        // The file is resolved while the working folder holds it, then the folder moves to stand
        // in for Open changing it.
        QDir::setCurrent(dir.filePath(QStringLiteral("first")));
        const char* argv[] = {"noteloom", "notes.txt"};
        const QStringList files = app::commandLineFiles(2, argv);
        QDir::setCurrent(dir.filePath(QStringLiteral("elsewhere")));

        SettingsFile settings;
        testsupport::ScriptedDialogs dialogs;
        app::TfrmMain main(dialogs, settings, files);
        main.workspace().activeEditor()->setText(QStringLiteral("new"));
        main.action(QStringLiteral("fileSave"))->trigger();
        // The folder is restored before the checks, so a failing check does not leave later tests
        // in the temporary folder.
        QDir::setCurrent(started);
        QFile saved(original);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("new"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("elsewhere/notes.txt"))));
        // The recent list records the absolute path resolved at start, not one relative to the new
        // folder.
        QCOMPARE(main.recentFiles().fileHistory().first(), original);
    }

    // A path still waiting in the mailbox is never written over: the start
    // waits for the running window to take it, and says so when it does not.
    void aWaitingPathIsNeverWipedByTheNextStart()
    {
        platform::NamedLock held(lockName);
        // A listening window stands in for the running instance that never takes the waiting path.
        platform::MessageWindow window(windowClass);
        QVERIFY(window.listen());
        SettingsFile settings;
        settings.write(keys::FileToOpen, QStringLiteral("/waiting.txt"));
        testsupport::ScriptedDialogs dialogs;
        app::Startup startup(dialogs, settings);
        // Keeps the wait for the running window short; once it runs out, settle gives up.
        startup.setHandOffPatience(200);
        // The result is still HandOff, yet the waiting path stays and /next.txt is only reported
        // in a box.
        QCOMPARE(startup.settle({QStringLiteral("/next.txt")}), Course::HandOff);
        QCOMPARE(settings.read(keys::FileToOpen), QStringLiteral("/waiting.txt"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(dialogs.boxes.first().text.contains(QStringLiteral("/next.txt")));
        QCOMPARE(dialogs.boxes.first().caption, QStringLiteral("Noteloom v2.01"));
    }

    // With no lock held, Startup takes it and clears a path left over from an earlier run.
    void firstInstanceHoldsTheLockAndResetsTheMailbox()
    {
        SettingsFile settings;
        settings.write(keys::FileToOpen, QStringLiteral("/left/over.txt"));
        testsupport::ScriptedDialogs dialogs;
        {
            app::Startup startup(dialogs, settings);
            QCOMPARE(startup.settle({QStringLiteral("a.txt")}), Course::FirstInstance);
            QCOMPARE(settings.read(keys::FileToOpen), QString());
            // The probe sees the lock only while startup holds it; the temporary drops its handle
            // at the end of the statement.
            QVERIFY(platform::NamedLock(lockName).alreadyExisted());
            startup.releaseLock();
            QVERIFY(!platform::NamedLock(lockName).alreadyExisted());
        }
        // The inner block destroys startup first, so this checks that neither the start nor the
        // teardown raised a box.
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // With the lock held elsewhere, the course depends on a window answering and
    // on the command line.
    void secondStart_data()
    {
        QTest::addColumn<bool>("windowListens");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Course>("course");
        QTest::addColumn<bool>("posted");
        QTest::newRow("file: hand-off")
            << true << QStringList{QStringLiteral("x.txt")} << Course::HandOff << true;
        // Only the first file is posted to the mailbox.
        QTest::newRow("two files: hand-off of the first")
            << true << QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}
            << Course::HandOff << true;
        QTest::newRow("no file: independent")
            << true << QStringList{} << Course::IndependentInstance << false;
        // Without a listening window the course is Error, whether or not a file was given.
        QTest::newRow("no window, file: error")
            << false << QStringList{QStringLiteral("x.txt")} << Course::Error << false;
        QTest::newRow("no window, no file: error")
            << false << QStringList{} << Course::Error << false;
    }

    void secondStart()
    {
        QFETCH(bool, windowListens);
        QFETCH(QStringList, arguments);
        QFETCH(Course, course);
        QFETCH(bool, posted);

        platform::NamedLock held(lockName);
        // Guards against a lock left behind by an earlier test, which would hide whether Startup
        // took it.
        QVERIFY(!held.alreadyExisted());
        platform::MessageWindow window(windowClass);
        if (windowListens)
            QVERIFY(window.listen());
        // The spy is attached before settle so a message posted during it is not missed.
        QSignalSpy received(&window, &platform::MessageWindow::messageReceived);

        SettingsFile settings;
        testsupport::ScriptedDialogs dialogs;
        app::Startup startup(dialogs, settings);
        QCOMPARE(startup.settle(arguments), course);

        // A posted path is made absolute in the current folder, e.g. "x.txt" becomes current
        // folder + "/x.txt"; otherwise the mailbox keeps the empty value from init.
        const QString expectedPath =
            posted ? QDir::current().absoluteFilePath(arguments.first()) : QString();
        QCOMPARE(settings.read(keys::FileToOpen), expectedPath);
        if (posted) {
            // Delivery goes through the event loop, so the count is polled until it reaches one.
            QTRY_COMPARE(received.size(), 1);
            QCOMPARE(received.first().first().value<quint32>(), app::TfrmMain::WM_OPENREQUEST);
        }
        if (course == Course::Error) {
            // The error box has fixed text and the caption "Error", not the application title.
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes.first().text,
                     QStringLiteral("An error has occured in Noteloom.  Close all Noteloom "
                                    "windows and then try opening your file again."));
            QCOMPARE(dialogs.boxes.first().caption, QStringLiteral("Error"));
            QCOMPARE(dialogs.boxes.first().icon, platform::Dialogs::Icon::Error);
        } else {
            QVERIFY(dialogs.boxes.isEmpty());
        }
        // Only the first instance ever holds the lock.
        held.release();
        // No lock remains once the test's own is released, so Startup took none.
        QVERIFY(!platform::NamedLock(lockName).alreadyExisted());
        if (!posted)
            QCOMPARE(received.size(), 0);
    }

    void unwritableSettingsAreReportedAndTheStartGoesOn()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        // Creates an empty file so the settings path below has a file as its parent folder.
        QFile(blocker).open(QIODevice::WriteOnly);
        // A folder that cannot exist: its parent is a file.
        SettingsFile settings(blocker + QStringLiteral("/Noteloom.ini"));
        testsupport::ScriptedDialogs dialogs;
        app::Startup startup(dialogs, settings);
        // The write failure is reported once, naming the settings file, but the start still goes
        // on as the first instance.
        QCOMPARE(startup.settle({}), Course::FirstInstance);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().text,
                 QStringLiteral("Unable to write to %1.").arg(settings.fileName()));
        QCOMPARE(dialogs.boxes.first().caption, QStringLiteral("Noteloom v2.01"));
        // Frees the lock so the next test starts without another instance.
        startup.releaseLock();
    }
};

NOTELOOM_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
