// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "app/mainform2.h"
#include "app/Version.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/SingleInstance.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

namespace app {

namespace {

const QString LockName = QStringLiteral("SINGLE.MUTEX");

} // namespace

Startup::Startup(platform::Dialogs& dialogs, settings::SettingsFile& settings)
    : m_dialogs(dialogs), m_settings(settings)
{
}

Startup::~Startup() = default;

Course Startup::settle(const QStringList& arguments)
{
    // Every start clears the mailbox first, so a path left behind by an
    // interrupted hand-off is never opened later.
    platform::guarded(m_dialogs, nullptr,
                      [this] { m_settings.write(settings::FileToOpen, QString()); });

    m_lock = std::make_unique<platform::NamedLock>(LockName);
    if (!m_lock->alreadyExisted())
        return Course::FirstInstance;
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
    const bool written = platform::guarded(m_dialogs, nullptr,
                                           [&] { m_settings.write(settings::FileToOpen, path); });
    if (written)
        platform::postMessageToWindow(windowClass, TfrmMain::WM_OPENREQUEST);
    return Course::HandOff;
}

void Startup::releaseLock()
{
    if (m_lock)
        m_lock->release();
}

int runNoteloom(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(ProductName.toString());
    QApplication::setDesktopFileName(QStringLiteral("noteloom"));
    QIcon icon;
    for (const char* size : {"32", "48", "256"})
        icon.addFile(QStringLiteral(":/icons/noteloom-%1.png").arg(QLatin1StringView(size)));
    QApplication::setWindowIcon(icon);
    // The title is also the caption of the standard error box, which the first
    // start-up steps may already need.
    platform::setApplicationTitle(ProductTitle.toString());
    // Only Exit ends the program: a window hidden in the tray, or a dialog
    // closed while it is, is no reason to stop.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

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
        QApplication::exec();
    });
    startup.releaseLock();
    return 0;
}

} // namespace app
