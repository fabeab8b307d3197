// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/TrayShell.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <algorithm>

namespace tray {

QList<TrayMouse> mouseMessagesFor(QSystemTrayIcon::ActivationReason reason,
                                  bool reportsDoubleClicks)
{
    // Qt reports clicks, not single button transitions: a click stands for a
    // press and a release, the context request for the right button's.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (reportsDoubleClicks)
            return {TrayMouse::LeftBtnDown, TrayMouse::LeftBtnUp};
        return {TrayMouse::LeftBtnDown, TrayMouse::LeftBtnUp, TrayMouse::LeftBtnDblClick};
    case QSystemTrayIcon::DoubleClick:
        return {TrayMouse::LeftBtnDblClick};
    case QSystemTrayIcon::Context:
        return {TrayMouse::RightBtnDown, TrayMouse::RightBtnUp};
    default:
        return {};
    }
}

namespace {

class SystemTrayShell : public TrayShell
{
public:
    SystemTrayShell()
    {
        // Decided once, as the component decides once whether there is a shell.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        m_icon = new QSystemTrayIcon(this);
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    for (TrayMouse message : mouseMessagesFor(reason, usesQtTrayWindow()))
                        Q_EMIT mouseMessage(message);
                });
    }

    bool available() const override { return m_icon != nullptr; }

    void notify(Command command, const QIcon& icon, const QString& tip) override
    {
        if (!m_icon)
            return;
        if (command == Command::Delete) {
            m_icon->hide();
            return;
        }
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
        if (command == Command::Add) {
            m_icon->show();
            giveMenu();
        }
    }

    void setMenu(QMenu* menu) override
    {
        m_menu = menu;
        giveMenu();
    }

private:
    // Qt docks its own window in an X11 tray (XEmbed), and only that window
    // reports double-clicks; without it the entry lives on a status-notifier
    // host, which Qt chooses whenever one runs.
    static bool usesQtTrayWindow()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->objectName() == QLatin1String("QSystemTrayIconSys");
        });
    }

    // A status-notifier host shows the entry's menu itself, where a menu
    // popped up by the program would need a window of its own to sit on (on
    // Wayland there is none while the program is in the tray). Qt's X11 tray
    // window would pop it up as well as the component, so it gets none.
    void giveMenu()
    {
        if (m_icon && m_icon->isVisible() && !usesQtTrayWindow())
            m_icon->setContextMenu(m_menu);
    }

    QSystemTrayIcon* m_icon = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace

std::unique_ptr<TrayShell> makeSystemTrayShell()
{
    return std::make_unique<SystemTrayShell>();
}

} // namespace tray
