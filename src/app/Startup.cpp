// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"
#include "Version.h"

#include "app/mainform2.h"
#include "documents/RecoveryStore.h"
#include "documents/SafetyCopies.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/SingleInstance.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QThread>

namespace app {

namespace {

const QString LockName = QStringLiteral("SINGLE.MUTEX");
// Held by a start while it looks at the mailbox and writes its path, so two
// starts never write over each other.
const QString MailboxLockName = QStringLiteral("MAILBOX.MUTEX");
constexpr int MailboxPollMs = 20;

} // namespace

QStringList commandLineFiles(int argc, const char* const* argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && qstrcmp(argv[i], "--") == 0)
            continue;
        const QString argument = QFile::decodeName(argv[i]);
        // Made absolute while the working folder is still the one it was given
        // in: Open and Save As move the working folder later.
        files.append(argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

Startup::Startup(platform::Dialogs& dialogs, settings::SettingsFile& settings)
    : m_dialogs(dialogs), m_settings(settings)
{
}

Startup::~Startup() = default;

Course Startup::settle(const QStringList& arguments)
{
    m_lock = std::make_unique<platform::NamedLock>(LockName);
    if (!m_lock->alreadyExisted()) {
        // No window runs, so a path left behind by an interrupted hand-off is
        // never opened later.
        platform::guarded(m_dialogs, nullptr,
                          [this] { m_settings.write(settings::FileToOpen, QString()); });
        return Course::FirstInstance;
    }
    m_lock.reset();

    const QString windowClass = TfrmMain::WindowClassName.toString();
    if (!platform::windowExists(windowClass)) {
        m_dialogs.messageBox(nullptr,
                             QStringLiteral("An error has occured in Noteloom.  Close all Noteloom "
                                            "windows and then try opening your file again."),
                             QStringLiteral("Error"), platform::Dialogs::Buttons::Ok,
                             platform::Dialogs::Icon::Error);
        return Course::Error;
    }
    if (arguments.isEmpty())
        return Course::IndependentInstance;

    // The running instance resolves paths from its own folder, so a relative
    // path must travel as an absolute one.
    const QString& argument = arguments.constFirst();
    const QString path = argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath();
    platform::guarded(m_dialogs, nullptr, [&] {
        if (handOver(path))
            platform::postMessageToWindow(windowClass, TfrmMain::WM_OPENREQUEST);
    });
    return Course::HandOff;
}

bool Startup::handOver(const QString& path)
{
    // Another start's path may still wait in the mailbox for the running window,
    // which takes each one out as its message arrives: this one waits its turn
    // and gives up only when the window has taken nothing for a while.
    QString waiting;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    for (;;) {
        {
            platform::NamedLock mailbox(MailboxLockName);
            if (!mailbox.alreadyExisted()) {
                const QString current = m_settings.read(settings::FileToOpen);
                if (current.isEmpty()) {
                    m_settings.write(settings::FileToOpen, path);
                    return true;
                }
                if (current != waiting) {
                    waiting = current;
                    sinceProgress.restart();
                }
            }
        }
        if (sinceProgress.elapsed() >= m_handOffPatienceMs)
            break;
        QThread::msleep(MailboxPollMs);
    }
    platform::showStandardError(
        m_dialogs, nullptr,
        QStringLiteral("The running Noteloom window did not take the file %1 in time; "
                       "try opening it again")
            .arg(path));
    return false;
}
void Startup::releaseLock()
{
    if (m_lock)
        m_lock->release();
}

int runNoteloom(int argc, char** argv)
{
    // The arguments are all files: none is left for Qt to read as one of its
    // options, so a file named "-reverse" opens as a file.
    const QStringList arguments = commandLineFiles(argc, argv);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(noteloom::ProductName.toString());
    QApplication::setDesktopFileName(QStringLiteral("noteloom"));
    QIcon icon;
    for (const char* size : {"32", "48", "256"})
        icon.addFile(QStringLiteral(":/icons/noteloom-%1.png").arg(QLatin1StringView(size)));
    QApplication::setWindowIcon(icon);
    // The title is also the caption of the standard error box, which the first
    // start-up steps may already need.
    platform::setApplicationTitle(noteloom::ProductTitle.toString());
    // Only Exit ends the program: a window hidden in the tray, or a dialog
    // closed while it is, is no reason to stop.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the first write: a write in place keeps its copy of the old contents
    // with the recovery snapshots, where the next start finds it.
    const documents::SafetyCopiesInstalled safetyCopies(documents::RecoveryStore::defaultFolder());
    platform::QtDialogs dialogs;
    settings::SettingsFile settings;
    Startup startup(dialogs, settings);
    const Course course = startup.settle(arguments);
    if (course == Course::HandOff || course == Course::Error)
        return 0;

    platform::guarded(dialogs, nullptr, [&] {
        // The main window creates the seven others after itself; all live to the end.
        TfrmMain frmMain(dialogs, settings, arguments);
        frmMain.show();
        // Only the instance that holds the lock looks for what a
        // crashed one left: a hand-off never gets here.
        if (course == Course::FirstInstance)
            frmMain.offerRecovery();
        QApplication::exec();
    });
    startup.releaseLock();
    return 0;
}

} // namespace app
