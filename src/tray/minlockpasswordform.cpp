#include "tray/minlockpasswordform.h"

// Created at start-up and kept hidden until its command arrives.
TfrmMinLockPassword::TfrmMinLockPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMinLockPassword"));
    setWindowTitle(QStringLiteral("MinLock Password"));
}
