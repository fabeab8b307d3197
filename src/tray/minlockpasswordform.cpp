// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/minlockpasswordform.h"

#include "platform/BusyCursor.h"
#include "platform/ButtonKeys.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tray {

TfrmMinLockPassword::TfrmMinLockPassword(platform::Dialogs& dialogs, tray::PasswordSetting setting,
                                         QWidget* mainWindow, int iterations)
    : QDialog(mainWindow), m_dialogs(dialogs), m_setting(std::move(setting)),
      m_mainWindow(mainWindow), m_iterations(iterations)
{
    setObjectName(QStringLiteral("frmMinLockPassword"));
    setWindowTitle(QStringLiteral("MinLock Password"));
    // A dialog frame without a system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = new QLabel(QStringLiteral("Old Password:"), this);
    Label2 = new QLabel(QStringLiteral("New Password:"), this);
    editOld = new QLineEdit(this);
    editNew = new QLineEdit(this);
    // No length limit: a new password that is too long is refused with a
    // message rather than cut without a word.
    for (QLineEdit* edit : {editOld, editNew}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    Label1->setBuddy(editOld);
    Label2->setBuddy(editNew);
    btnChange = new QPushButton(QStringLiteral("Change"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    editOld->setObjectName(QStringLiteral("editOld"));
    editNew->setObjectName(QStringLiteral("editNew"));
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    for (QPushButton* button : {btnChange, btnCancel}) {
        platform::pressOnlyWhenFocused(button);
    }
    connect(btnChange, &QPushButton::clicked, this, &TfrmMinLockPassword::btnChangeClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMinLockPassword::btnCancelClick);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(editOld, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(editNew, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnChange);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(editOld, editNew);
    setTabOrder(editNew, btnChange);
    setTabOrder(btnChange, btnCancel);
    resize(258, 155);
}

int TfrmMinLockPassword::showFromCommand()
{
    if (m_mainWindow)
        platform::centerOnWindow(this, m_mainWindow);
    FormShow();
    (editOld->isEnabled() ? editOld : editNew)->setFocus();
    return m_dialogs.execModal(*this);
}

void TfrmMinLockPassword::FormShow()
{
    m_storedPassword = tray::StoredPassword(m_setting.read());
    // With no password set there is no old one to type: the field is greyed
    // and drawn in the menu colour.
    const bool set = m_storedPassword.isSet();
    editOld->setEnabled(set);
    QPalette palette = editOld->palette();
    palette.setColor(QPalette::Base, set ? QApplication::palette().color(QPalette::Base)
                                         : QApplication::palette().color(QPalette::Window));
    editOld->setPalette(palette);
    if (!m_storedPassword.isReadable())
        platform::showStandardError(m_dialogs, this,
                                    tray::UnreadablePasswordRecovery(m_setting.fileName));
}

void TfrmMinLockPassword::message(const QString& text, const QString& caption)
{
    m_dialogs.messageBox(this, text, caption, platform::Dialogs::Buttons::Ok,
                         platform::Dialogs::Icon::None);
}

void TfrmMinLockPassword::btnChangeClick()
{
    // No typed text matches a value that cannot be read: rather than call
    // every try wrong, say again how to get out of it.
    if (!m_storedPassword.isReadable()) {
        message(tray::UnreadablePasswordRecovery(m_setting.fileName), QStringLiteral("Error"));
        return;
    }
    const bool newGiven = !editNew->text().isEmpty();
    bool oldRight = false;
    {
        const platform::BusyCursor busy;
        oldRight = m_storedPassword.matches(editOld->text());
    }
    if ((!editOld->isEnabled() && newGiven) || (oldRight && newGiven))
        storeNewPassword();
    else if (!oldRight && editOld->isEnabled())
        message(QStringLiteral("The old password is incorrect.  Please try again."),
                QStringLiteral("Error"));
    else
        message(QStringLiteral("You must type in a new password."), QStringLiteral("Error"));
}

void TfrmMinLockPassword::storeNewPassword()
{
    const QString password = editNew->text();
    if (password.size() > tray::MaxPasswordLength) {
        message(QStringLiteral("The new password is too long.  A password may have at most %1 "
                               "characters.")
                    .arg(tray::MaxPasswordLength),
                QStringLiteral("Error"));
        return;
    }
    // A settings file that cannot be written is reported; the dialog stays open
    // with its fields, and nothing has changed.
    const bool written = platform::guarded(m_dialogs, this, [&] {
        QString value;
        {
            const platform::BusyCursor busy;
            value = tray::HashPassword(password, m_iterations);
        }
        m_setting.write(value);
    });
    if (!written)
        return;
    message(QStringLiteral("The password has been successfully changed."),
            QStringLiteral("Success"));
    editOld->clear();
    editNew->clear();
    accept();
}

void TfrmMinLockPassword::btnCancelClick()
{
    editOld->clear();
    editNew->clear();
    reject();
}

void TfrmMinLockPassword::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Esc; this dialog has no cancel button.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void TfrmMinLockPassword::closeEvent(QCloseEvent* event)
{
    // Only a window manager that draws a close box anyway gets here: as Cancel.
    editOld->clear();
    editNew->clear();
    QDialog::closeEvent(event);
}

} // namespace tray
