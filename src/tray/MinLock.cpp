// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/MinLock.h"

#include "tray/Trayicon.h"
#include "tray/unlockform.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QWindowStateChangeEvent>

#include <utility>

namespace tray {

namespace {

constexpr int NormalImage = 0;
constexpr int PadlockImage = 1;

} // namespace

MinLock::MinLock(QWidget* mainWindow, QWidget* documents, TTrayIcon& trayIcon, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_documents(documents), m_trayIcon(trayIcon)
{
}

void MinLock::setUnlockForm(TfrmUnlock* form)
{
    if (m_unlock)
        disconnect(m_unlock, nullptr, this, nullptr);
    m_unlock = form;
    if (form)
        connect(form, &TfrmUnlock::unlocked, this, &MinLock::unlockSucceeded);
}

void MinLock::setModelessWindows(const QList<QWidget*>& windows)
{
    m_modelessWindows.clear();
    for (QWidget* window : windows)
        if (window)
            m_modelessWindows.append(window);
}

void MinLock::installApplicationHooks()
{
    m_mainWindow->installEventFilter(this);
}

bool MinLock::hasShell() const
{
    return !m_trayIcon.NoShell();
}

bool MinLock::isMinimized() const
{
    return m_mainWindow->windowState().testFlag(Qt::WindowMinimized);
}

void MinLock::hideModelessWindows()
{
    for (const QPointer<QWidget>& window : std::as_const(m_modelessWindows)) {
        if (window && window->isVisible()) {
            window->hide();
            m_hiddenWindows.append(window);
        }
    }
}

void MinLock::HideToTray()
{
    hideModelessWindows();
    if (!m_trayIcon.Visible())
        m_trayIcon.Show();
    m_trayIcon.SetHintString(m_mainWindow->windowTitle());
    if (hasShell()) {
        m_trayIcon.HideApplication();
    } else {
        // Nowhere to come back from: the taskbar keeps the window.
        const QScopedValueRollback changing(m_changingState, true);
        m_mainWindow->showMinimized();
    }
}

void MinLock::FormCloseQuery(bool& CanClose)
{
    CanClose = false;
    HideToTray();
}

void MinLock::leaveMinimized()
{
    const QScopedValueRollback changing(m_changingState, true);
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
}

void MinLock::restoreApplication()
{
    if (!isMinimized())
        return;
    leaveMinimized();
    AppRestore();
}

void MinLock::AppMinimize()
{
    hideModelessWindows();
    if (hasShell()) {
        // Hidden before it leaves the minimised state, so it does not flash up
        // on the way into the tray.
        if (isMinimized()) {
            const QScopedValueRollback changing(m_changingState, true);
            m_mainWindow->hide();
        }
        restoreApplication();
    }
    HideToTray();
    if (m_minLocked)
        m_trayIcon.SetImageListIndex(PadlockImage);
}

void MinLock::releaseSelection()
{
    // Selected text is served to any program that asks for the primary
    // selection (a middle click pastes it): nothing is served while locked,
    // and nothing of it comes back on unlock.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

void MinLock::setMinLocked(bool locked)
{
    if (locked == m_minLocked)
        return;
    m_minLocked = locked;
    Q_EMIT lockChanged(locked);
}

void MinLock::AppRestore()
{
    setMinLocked(false);
}

void MinLock::btnMinLockClick()
{
    // The password that unlocks is the one stored now: the settings file edited
    // while locked changes nothing until the lock is lifted. A stored value
    // that cannot be read would lock the owner out: no lock then.
    if (m_unlock && !m_unlock->takeStoredPassword())
        return;
    setMinLocked(true);
    releaseSelection();
    if (!hasShell()) {
        // A minimised window can still be looked at (a taskbar preview, a
        // window manager that restores it on its own): nothing of the
        // documents shows. Painted without them before it is minimised, so
        // the last picture taken of it holds none of their text.
        m_documents->hide();
        m_mainWindow->repaint();
    }
    AppMinimize();
}

void MinLock::showApplication()
{
    m_documents->show();
    m_trayIcon.ShowApplication();
    const QList<QPointer<QWidget>> windows = std::exchange(m_hiddenWindows, {});
    for (const QPointer<QWidget>& window : windows)
        if (window)
            window->show();
}

void MinLock::RestoreFromTray()
{
    if (!m_minLocked) {
        restoreApplication();
        showApplication();
        return;
    }
    if (!m_unlock)
        return;
    if (m_unlockOpen) {
        m_unlock->raise();
        m_unlock->activateWindow();
        return;
    }
    if (!hasShell() && isMinimized()) {
        // A prompt over a minimised window would be minimised with it; the
        // window comes up empty behind the prompt instead.
        leaveMinimized();
        const QScopedValueRollback changing(m_changingState, true);
        m_mainWindow->show();
    }
    {
        const QScopedValueRollback open(m_unlockOpen, true);
        m_unlock->showFromCommand();
    }
    // A window that Exit closed while the prompt was open stays closed.
    if (m_minLocked && !hasShell() && !isMinimized() && m_mainWindow->isVisible()) {
        const QScopedValueRollback changing(m_changingState, true);
        m_mainWindow->showMinimized();
    }
}

bool MinLock::unlockForExit()
{
    if (!m_minLocked)
        return true;
    // Exit works in every state: a stored password that can no longer be read
    // would keep the owner from ever answering Exit's questions, so they come
    // without it.
    if (m_unlock && !m_unlock->storedPasswordReadable())
        return true;
    if (m_unlock)
        m_unlock->setForExit(true);
    RestoreFromTray();
    if (m_unlock)
        m_unlock->setForExit(false);
    return !m_minLocked;
}

void MinLock::unlockSucceeded()
{
    setMinLocked(false);
    m_trayIcon.SetImageListIndex(NormalImage);
    restoreApplication();
    showApplication();
}

void MinLock::windowMinimizedByUser()
{
    if (isMinimized() && m_mainWindow->isVisible())
        AppMinimize();
}

void MinLock::windowRestoredByUser()
{
    if (isMinimized() || !m_mainWindow->isVisible())
        return;
    if (m_minLocked) {
        // Only the window manager can bring a locked window up; it asks first.
        RestoreFromTray();
        return;
    }
    AppRestore();
    showApplication();
}

bool MinLock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::WindowStateChange && !m_changingState) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
        // Acted on once the window system has finished the change.
        if (!wasMinimized && isMinimized())
            QMetaObject::invokeMethod(this, &MinLock::windowMinimizedByUser, Qt::QueuedConnection);
        else if (wasMinimized && !isMinimized())
            QMetaObject::invokeMethod(this, &MinLock::windowRestoredByUser, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tray
