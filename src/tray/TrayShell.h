// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace tray {

// What the notification area reports about the mouse on an entry, numbered as
// the mouse messages the shell sends back.
enum class TrayMouse : int
{
    MouseMove = 0x0200,
    LeftBtnDown = 0x0201,
    LeftBtnUp = 0x0202,
    LeftBtnDblClick = 0x0203,
    RightBtnDown = 0x0204,
    RightBtnUp = 0x0205,
    RightBtnDblClick = 0x0206,
};

// The notification area as the tray icon component sees it: one entry that is
// added, modified and deleted with an icon and a tip, and mouse notices back.
class TrayShell : public QObject
{
    Q_OBJECT
public:
    enum class Command
    {
        Add,
        Modify,
        Delete
    };

    // The longest tip the entry holds.
    static constexpr int MaxTipLength = 63;

    // False on a desktop without a notification area.
    virtual bool available() const = 0;
    // The icon and tip matter for Add and Modify only.
    virtual void notify(Command command, const QIcon& icon, const QString& tip) = 0;
    // The entry's menu, for a desktop that shows it itself (null: none).
    virtual void setMenu(QMenu* menu) { Q_UNUSED(menu); }

Q_SIGNALS:
    void mouseMessage(tray::TrayMouse message);
};

// What an activation of the desktop's entry stands for. Qt's own X11 tray
// window reports a click on every press and a double-click; a status-notifier
// host (every Wayland panel, most X11 ones today) reports one activation and
// never a double-click, so there that activation is the double-click.
QList<TrayMouse> mouseMessagesFor(QSystemTrayIcon::ActivationReason reason,
                                  bool reportsDoubleClicks);

// The desktop's notification area, through QSystemTrayIcon.
std::unique_ptr<TrayShell> makeSystemTrayShell();

} // namespace tray
