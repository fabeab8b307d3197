// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/Trayicon.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

namespace tray {

QIcon TImageList::GetIcon(int index) const
{
    // For a list of three images, index 3 and index -1 both give a null icon.
    if (index < 0 || index >= m_images.size())
        return QIcon();
    return QIcon(m_images.at(index));
}

// Starts true. Every constructor sets it back to true.
bool TTrayIcon::s_appVisible = true;

TTrayIcon::TTrayIcon(QObject* owner) : TTrayIcon(owner, tray::makeSystemTrayShell()) {}

TTrayIcon::TTrayIcon(QObject* owner, std::unique_ptr<tray::TrayShell> shell)
    : QObject(owner), m_shell(std::move(shell))
{
    s_appVisible = true;
    // Every later call that would reach the shell checks this first, so a component without a
    // usable area sends nothing.
    m_noShell = !m_shell || !m_shell->available();
    // Without a notification area there is no entry to report anything.
    if (!m_noShell)
        connect(m_shell.get(), &tray::TrayShell::mouseMessage, this, &TTrayIcon::WndProc);
}

TTrayIcon::~TTrayIcon()
{
    // The entry is deleted only when RemoveOnDelete is set.
    if (m_removeOnDelete)
        SetVisible(false);
    // The image list and the menu belong to their own owners.
    disconnect(m_imageListNotice);
    disconnect(m_popupMenuNotice);
}

void TTrayIcon::Refresh()
{
    if (m_visible)
        ModifyIcon();
}

QString TTrayIcon::tipFor(const QString& hint)
{
    constexpr int max = tray::TrayShell::MaxTipLength;
    // MaxTipLength is 63. If a 70-unit hint has a high surrogate at index 62, the tip is cut to 62
    // units so the pair stays whole.
    if (hint.size() <= max)
        return hint;
    // Never split a character that takes two code units.
    const int length = hint.at(max - 1).isHighSurrogate() ? max - 1 : max;
    return hint.left(length);
}

bool TTrayIcon::LoadInternalIcon()
{
    if (m_iconSource == srcIcon) {
        // A null icon means there is nothing to send, and sendIcon then skips the shell entirely.
        if (m_icon.isNull())
            return false;
        m_internalIcon = m_icon;
        return true;
    }
    if (!m_imageList || m_imageList->Count() == 0)
        return false;
    // The index as stored; one that holds no image gives no icon.
    m_internalIcon = m_imageList->GetIcon(m_imageListIndex);
    return !m_internalIcon.isNull();
}

void TTrayIcon::sendIcon(tray::TrayShell::Command command)
{
    if (m_noShell || !LoadInternalIcon())
        return;
    // When ShowHint is off, the entry gets an empty tip rather than keeping its old one.
    m_shell->notify(command, m_internalIcon, m_showHint ? tipFor(m_hint) : QString());
}

void TTrayIcon::InsertIcon()
{
    sendIcon(tray::TrayShell::Command::Add);
}

void TTrayIcon::ModifyIcon()
{
    sendIcon(tray::TrayShell::Command::Modify);
}

void TTrayIcon::RemoveIcon()
{
    if (!m_noShell)
        m_shell->notify(tray::TrayShell::Command::Delete, QIcon(), QString());
}

void TTrayIcon::WndProc(tray::TrayMouse message)
{
    using tray::TrayMouse;
    switch (message) {
    case TrayMouse::MouseMove:
        Q_EMIT OnMouseMove();
        break;
    case TrayMouse::LeftBtnDown:
        Q_EMIT OnLeftBtnDown();
        break;
    case TrayMouse::LeftBtnUp:
        Q_EMIT OnLeftBtnUp();
        break;
    case TrayMouse::LeftBtnDblClick:
        Q_EMIT OnLeftBtnDblClick();
        break;
    case TrayMouse::RightBtnDown:
        Q_EMIT OnRightBtnDown();
        break;
    case TrayMouse::RightBtnUp:
        Q_EMIT OnRightBtnUp();
        // The menu pops up only on the release and only after OnRightBtnUp has been emitted, so
        // handlers of that signal run before the menu appears.
        if (m_autoPopup && m_popupMenu)
            m_popupMenu->popup(QCursor::pos());
        break;
    case TrayMouse::RightBtnDblClick:
        Q_EMIT OnRightBtnDblClick();
        break;
    }
}

bool TTrayIcon::GetAppVisible() const
{
    return s_appVisible;
}

void TTrayIcon::SetAppVisible(bool value)
{
    // The shared flag changes even when the owner is not a widget and no window is touched.
    s_appVisible = value;
    // The application's window is the owner's; hiding it takes its taskbar
    // button along.
    auto* owner = qobject_cast<QWidget*>(parent());
    if (!owner)
        return;
    QWidget* window = owner->window();
    window->setVisible(value);
    // When the window is shown again, it is also raised and activated so it comes to the front.
    if (value) {
        window->raise();
        window->activateWindow();
    }
}

void TTrayIcon::SetHintString(const QString& value)
{
    m_hint = value;
    if (m_visible)
        ModifyIcon();
}

void TTrayIcon::SetShowHint(bool value)
{
    // Setting the same value again sends nothing to the shell.
    if (value == m_showHint)
        return;
    m_showHint = value;
    if (m_visible)
        ModifyIcon();
}

void TTrayIcon::SetIconSource(TIconSource value)
{
    if (value == m_iconSource)
        return;
    m_iconSource = value;
    if (m_visible)
        ModifyIcon();
}

void TTrayIcon::SetIcon(const QIcon& value)
{
    const bool wasEmpty = m_icon.isNull();
    m_icon = value;
    if (m_iconSource != srcIcon || !m_visible)
        return;
    // While the icon was null, nothing had been sent, so the first real icon arrives as Add and
    // later ones as Modify.
    if (wasEmpty)
        InsertIcon();
    else
        ModifyIcon();
}

void TTrayIcon::askForRemovalNotice(QObject* component, QMetaObject::Connection& connection)
{
    // The old notice is dropped first, so only the component currently held can clear its own
    // reference.
    disconnect(connection);
    if (component)
        connection = connect(component, &QObject::destroyed, this,
                             [this](QObject* gone) { Notification(gone, opRemove); });
}

void TTrayIcon::SetImageList(TImageList* value)
{
    TImageList* const previous = m_imageList;
    m_imageList = value;
    // Asked for whatever the source, so a list that goes away is never used.
    askForRemovalNotice(value, m_imageListNotice);
    if (m_iconSource == srcIcon)
        return;
    // Removing the list while it is the source leaves no image, so the entry is hidden and the
    // index goes back to 0.
    if (!value) {
        if (m_visible)
            SetVisible(false);
        m_imageListIndex = 0;
        return;
    }
    // An empty list keeps index 0: there is no last image to clamp to.
    if (m_imageListIndex >= value->Count() && m_imageListIndex != 0)
        m_imageListIndex = std::max(0, value->Count() - 1);
    if (m_visible) {
        // With no list before, nothing could have been sent, so the entry is added rather than
        // modified.
        if (!previous)
            InsertIcon();
        else
            ModifyIcon();
    }
}

void TTrayIcon::SetImageListIndex(int value)
{
    if (!m_imageList)
        return;
    // With three images, 7 becomes 2 and -1 becomes 0. With an empty list, the value first becomes
    // -1 and then 0.
    if (value >= m_imageList->Count())
        value = m_imageList->Count() - 1;
    if (value < 0)
        value = 0;
    if (value == m_imageListIndex)
        return;
    m_imageListIndex = value;
    if (m_visible && m_iconSource == srcImageList)
        ModifyIcon();
}

void TTrayIcon::SetPopupMenu(QMenu* value)
{
    m_popupMenu = value;
    askForRemovalNotice(value, m_popupMenuNotice);
    if (!m_noShell)
        m_shell->setMenu(value);
}

void TTrayIcon::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    // Showing sends Add; if there is no image yet, nothing is sent, but Visible still reads true.
    if (value)
        InsertIcon();
    else
        RemoveIcon();
}

void TTrayIcon::Notification(QObject* component, TOperation operation)
{
    if (operation != opRemove || !component)
        return;
    // The component is already being destroyed, so it is only compared by address and never used.
    if (component == m_imageList)
        SetImageList(nullptr);
    else if (component == m_popupMenu)
        SetPopupMenu(nullptr);
}

} // namespace tray
