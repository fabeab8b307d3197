// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/PasswordHash.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace tray {

// The unlock prompt of a locked program. Created once at start-up, kept hidden
// between uses; the field keeps what was typed until Unlock succeeds or Cancel.
class TfrmUnlock : public QDialog
{
    Q_OBJECT
public:
    TfrmUnlock(platform::Dialogs& dialogs, tray::PasswordSetting setting, QWidget* mainWindow);

    // Centred on the main window (whose bounds hold while it is hidden), then
    // modal; returns when the dialog closes.
    int showFromCommand();
    // Reads the stored password and keeps it: the prompt checks against the
    // value taken when the lock engaged, whatever the settings file says later.
    // A value that cannot be read is not taken: no typed text could unlock it,
    // so the owner is told why and how to mend it, and false comes back.
    bool takeStoredPassword();
    // Whether the stored value, as the settings file holds it now, can be read.
    bool storedPasswordReadable() const;
    // The prompt is asked for by Exit: it says that unsaved work waits behind it.
    void setForExit(bool forExit);

public Q_SLOTS:
    void FormShow();
    void btnUnlockClick();
    void btnCancelClick();

Q_SIGNALS:
    // The right password: the program comes back before the dialog closes.
    void unlocked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    platform::Dialogs& m_dialogs;
    tray::PasswordSetting m_setting;
    QWidget* m_mainWindow;
    tray::StoredPassword m_storedPassword;
    bool m_taken = false;

    QLabel* Label1;
    QLabel* labelExit;
    QLineEdit* editPassword;
    QPushButton* btnUnlock;
    QPushButton* btnCancel;
};

} // namespace tray
