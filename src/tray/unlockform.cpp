// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/unlockform.h"

#include "platform/BusyCursor.h"
#include "platform/ButtonKeys.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tray {

// The setting is taken by value and moved into the member, and the main window is the Qt parent,
// so the dialog is deleted with it and is modal to it alone.
TfrmUnlock::TfrmUnlock(platform::Dialogs& dialogs, tray::PasswordSetting setting,
                       QWidget* mainWindow)
    : QDialog(mainWindow), m_dialogs(dialogs), m_setting(std::move(setting)),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmUnlock"));
    setWindowTitle(QStringLiteral("MinLock Password"));
    // A dialog frame without a system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Modal to the main window only: the tray icon and its menu, Exit included,
    // stay usable while the prompt is open.
    setWindowModality(Qt::WindowModal);

    Label1 = new QLabel(QStringLiteral("Please enter password to unlock Noteloom:"), this);
    // This label stays hidden until setForExit(true), so an ordinary unlock shows only the prompt
    // and the field.
    labelExit = new QLabel(
        QStringLiteral("Noteloom holds unsaved work, which is locked: the password lets you "
                       "save or discard it before the program ends."),
        this);
    labelExit->setWordWrap(true);
    labelExit->hide();
    editPassword = new QLineEdit(this);
    // Takes the longest password there may be, so every stored one can be typed.
    editPassword->setMaxLength(tray::MaxPasswordLength);
    editPassword->setEchoMode(QLineEdit::Password);
    editPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Label1->setBuddy(editPassword);
    btnUnlock = new QPushButton(QStringLiteral("Unlock"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    Label1->setObjectName(QStringLiteral("Label1"));
    labelExit->setObjectName(QStringLiteral("labelExit"));
    editPassword->setObjectName(QStringLiteral("editPassword"));
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // Both buttons are set up the same way, so a focused field cannot fire either of them by
    // accident.
    for (QPushButton* button : {btnUnlock, btnCancel}) {
        platform::pressOnlyWhenFocused(button);
    }
    connect(btnUnlock, &QPushButton::clicked, this, &TfrmUnlock::btnUnlockClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUnlock::btnCancelClick);

    // The stretches on both sides keep the two buttons together in the middle at any dialog width.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUnlock);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelExit);
    layout->addWidget(Label1);
    layout->addWidget(editPassword);
    layout->addStretch();
    layout->addLayout(buttons);

    // Tab moves from the field to Unlock and then to Cancel, matching the order the user reads
    // them in.
    setTabOrder(editPassword, btnUnlock);
    setTabOrder(btnUnlock, btnCancel);
    resize(281, 116);
}

// FormShow runs before the modal loop starts, so an unreadable stored value is reported before the
// user can type. Centring is skipped when there is no main window.
int TfrmUnlock::showFromCommand()
{
    if (m_mainWindow)
        platform::centerOnWindow(this, m_mainWindow);
    FormShow();
    editPassword->setFocus();
    return m_dialogs.execModal(*this);
}

// The value is read into a local first and copied into the member only if it is readable, so a
// failed call leaves any earlier value and m_taken as they were. Nothing in this file sets m_taken
// back to false.
bool TfrmUnlock::takeStoredPassword()
{
    const tray::StoredPassword stored(m_setting.read());
    if (!stored.isReadable()) {
        m_dialogs.messageBox(m_mainWindow,
                             tray::UnreadablePasswordRecovery(m_setting.fileName) +
                                 QStringLiteral("  Noteloom was not locked."),
                             QStringLiteral("Error"), platform::Dialogs::Buttons::Ok,
                             platform::Dialogs::Icon::None);
        return false;
    }
    m_storedPassword = stored;
    m_taken = true;
    return true;
}

bool TfrmUnlock::storedPasswordReadable() const
{
    // Both the kept value and a fresh read of the file must be readable; the file is read again on
    // every call.
    return m_storedPassword.isReadable() && tray::StoredPassword(m_setting.read()).isReadable();
}

void TfrmUnlock::setForExit(bool forExit)
{
    // adjustSize lets the dialog grow or shrink to fit the word-wrapped exit text as it appears or
    // goes away.
    labelExit->setVisible(forExit);
    adjustSize();
}

void TfrmUnlock::FormShow()
{
    // Shown on its own, without a lock that took the value, it reads it now.
    if (!m_taken)
        m_storedPassword = tray::StoredPassword(m_setting.read());
    if (!m_storedPassword.isReadable())
        platform::showStandardError(m_dialogs, this, tray::UnreadablePasswordMessage);
}

void TfrmUnlock::btnUnlockClick()
{
    bool right = false;
    {
        // The busy cursor lives only inside this block, so it is gone again before any message box
        // waits for the user.
        const platform::BusyCursor busy;
        right = m_storedPassword.matches(editPassword->text());
    }
    // On a wrong password the typed text stays in the field and the dialog stays open for another
    // try.
    if (!right) {
        m_dialogs.messageBox(this, QStringLiteral("Sorry, the password is incorrect."),
                             QStringLiteral("Incorrect Password"), platform::Dialogs::Buttons::Ok,
                             platform::Dialogs::Icon::None);
        return;
    }
    // The field is cleared before the signal and before accept(), so the password is gone by the
    // time any receiver reacts and the next prompt starts empty.
    editPassword->clear();
    Q_EMIT unlocked();
    accept();
}

void TfrmUnlock::btnCancelClick()
{
    editPassword->clear();
    reject();
}

void TfrmUnlock::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Esc; this dialog has no cancel button.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void TfrmUnlock::closeEvent(QCloseEvent* event)
{
    // Only a window manager that draws a close box anyway gets here: as Cancel.
    editPassword->clear();
    QDialog::closeEvent(event);
}

} // namespace tray
