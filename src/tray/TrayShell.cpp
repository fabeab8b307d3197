#include "tray/TrayShell.h"

#include <QSystemTrayIcon>

namespace tray {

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
        // Qt reports clicks, not single button transitions: a click stands for a
        // press and a release, the context request for the right button's.
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
                    case QSystemTrayIcon::Trigger:
                        Q_EMIT mouseMessage(TrayMouse::LeftBtnDown);
                        Q_EMIT mouseMessage(TrayMouse::LeftBtnUp);
                        break;
                    case QSystemTrayIcon::DoubleClick:
                        Q_EMIT mouseMessage(TrayMouse::LeftBtnDblClick);
                        break;
                    case QSystemTrayIcon::Context:
                        Q_EMIT mouseMessage(TrayMouse::RightBtnDown);
                        Q_EMIT mouseMessage(TrayMouse::RightBtnUp);
                        break;
                    default:
                        break;
                    }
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
        if (command == Command::Add)
            m_icon->show();
    }

private:
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace

std::unique_ptr<TrayShell> makeSystemTrayShell()
{
    return std::make_unique<SystemTrayShell>();
}

} // namespace tray
