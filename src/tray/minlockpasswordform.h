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

// Sets and changes the MinLock password. Created once at start-up, kept hidden
// between uses; Change (when it succeeds) and Cancel empty the fields.
class TfrmMinLockPassword : public QDialog
{
    Q_OBJECT
public:
    TfrmMinLockPassword(platform::Dialogs& dialogs, tray::PasswordSetting setting,
                        QWidget* mainWindow, int iterations = tray::DefaultIterations);

    // Options > MinLock Password: centred on the main window, then modal.
    int showFromCommand();

public Q_SLOTS:
    void FormShow();
    void btnChangeClick();
    void btnCancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void storeNewPassword();
    void message(const QString& text, const QString& caption);

    platform::Dialogs& m_dialogs;
    tray::PasswordSetting m_setting;
    QWidget* m_mainWindow;
    int m_iterations;
    tray::StoredPassword m_storedPassword;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* editOld;
    QLineEdit* editNew;
    QPushButton* btnChange;
    QPushButton* btnCancel;
};

} // namespace tray
