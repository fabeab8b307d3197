// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform {
class Dialogs;
}

namespace settings {
class SettingsFile;
}

namespace app {

class CommandRunner;

// Opens the files a second start hands over. Each leaves the mailbox at once;
// they open, in order of arrival, when no command or dialog is running (the
// documents a command works on must not change under it), the window brought
// back first (through the unlock prompt while locked).
class HandOff : public QObject
{
    Q_OBJECT
public:
    // restore brings the window back; open opens one handed-over file.
    HandOff(CommandRunner& runner, platform::Dialogs& dialogs, settings::SettingsFile& settings,
            QWidget* window, std::function<void()> restore,
            std::function<void(const QString&)> open);

    // A second start left a file in the mailbox.
    void openRequest();

private:
    void openHandedOver();

    CommandRunner& m_runner;
    platform::Dialogs& m_dialogs;
    settings::SettingsFile& m_settings;
    QWidget* m_window;
    std::function<void()> m_restore;
    std::function<void(const QString&)> m_open;
    // Handed-over files waiting to open, in order of arrival.
    QStringList m_handedOver;
};

} // namespace app
