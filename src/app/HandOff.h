// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

namespace platform {
class Dialogs;
}

namespace settings {
class SettingsFile;
}

namespace app {

// Runs the main window's commands inside the error guard, and keeps the files a
// second start hands over until no command, dialog or unlock prompt is running:
// the documents a command works on must not change under it.
class HandOff : public QObject
{
    Q_OBJECT
public:
    // restore brings the window back (through the unlock prompt while locked);
    // open opens one handed-over file.
    HandOff(platform::Dialogs& dialogs, settings::SettingsFile& settings, QWidget* window,
            std::function<void()> restore, std::function<void(const QString&)> open);

    // Runs command inside the error guard; hand-offs wait until it ends.
    void runCommand(const std::function<void()>& command);
    // A second start left a file in the mailbox. It opens at once, or when the
    // running command, dialog or unlock prompt ends.
    void openRequest();
    // Whether a command is running now (a dialog of it may be open).
    bool commandRunning() const { return m_commandDepth > 0; }
    // Exit has destroyed the documents: nothing opens any more.
    void stop() { m_stopped = true; }

private:
    void openHandedOver();

    platform::Dialogs& m_dialogs;
    settings::SettingsFile& m_settings;
    QWidget* m_window;
    std::function<void()> m_restore;
    std::function<void(const QString&)> m_open;
    bool m_stopped = false;
    // The commands running now, nested in dialogs.
    int m_commandDepth = 0;
    // Handed-over files waiting to open, in order of arrival.
    QStringList m_handedOver;
    bool m_openRequested = false;
    QTimer* m_retry = nullptr;
};

} // namespace app
