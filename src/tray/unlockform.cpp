#include "tray/unlockform.h"

// Created at start-up and kept hidden until its command arrives.
TfrmUnlock::TfrmUnlock(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUnlock"));
    setWindowTitle(QStringLiteral("MinLock Password"));
}
