// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tray {

class TTrayIcon;
class TfrmUnlock;

// Hide to tray and MinLock: the main window never closes through its close box;
// closing and minimising hide the program into the notification area, and
// MinLock also locks it, so that bringing it back asks for the password first.
// The documents stay in memory, untouched, in every state.
//
// A desktop without a notification area would strand a hidden window: there,
// closing and minimising minimise the window to the taskbar instead, and a
// locked window stays minimised with its documents hidden until the password is
// given.
class MinLock : public QObject
{
    Q_OBJECT
public:
    // documents: the part of the main window that never shows while locked.
    MinLock(QWidget* mainWindow, QWidget* documents, TTrayIcon& trayIcon,
            QObject* parent = nullptr);

    // The unlock prompt, created after the main window.
    void setUnlockForm(TfrmUnlock* form);
    // The modeless windows that hide with the main window and come back with it.
    void setModelessWindows(const QList<QWidget*>& windows);
    // The main window's minimise and restore reach AppMinimize and AppRestore.
    void installApplicationHooks();

    bool MinLocked() const { return m_minLocked; }

    void HideToTray();
    // The close box, the window menu's Close and Alt+F4: never an end.
    void FormCloseQuery(bool& CanClose);
    void AppMinimize();
    void AppRestore();
    void btnMinLockClick();
    // The one way back: asks for the password first while locked. A request
    // while the prompt is open brings the prompt to the front.
    void RestoreFromTray();
    void restoreClick() { RestoreFromTray(); }
    void TrayIconLeftBtnDblClick() { RestoreFromTray(); }
    // Exit while locked with work to lose: the password first, through the
    // unlock prompt. True when the program is unlocked (or never was locked);
    // false after Cancel, or while the prompt is already open.
    bool unlockForExit();

Q_SIGNALS:
    // The lock engaged (true) or was lifted (false).
    void lockChanged(bool locked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setMinLocked(bool locked);
    void releaseSelection();
    bool hasShell() const;
    bool isMinimized() const;
    // Leaves the minimised state, as the application's Restore does, and tells
    // AppRestore when it did.
    void restoreApplication();
    // Leaves the minimised state without acting on it as the user's restore.
    void leaveMinimized();
    void showApplication();
    void unlockSucceeded();
    void hideModelessWindows();
    void windowMinimizedByUser();
    void windowRestoredByUser();

    QWidget* m_mainWindow;
    QWidget* m_documents;
    TTrayIcon& m_trayIcon;
    QPointer<TfrmUnlock> m_unlock;
    QList<QPointer<QWidget>> m_modelessWindows;
    QList<QPointer<QWidget>> m_hiddenWindows;
    bool m_minLocked = false;
    bool m_unlockOpen = false;
    // Set while this class changes the window's state itself.
    bool m_changingState = false;
};

} // namespace tray
