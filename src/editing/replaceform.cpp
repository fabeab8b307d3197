#include "editing/replaceform.h"

// Created at start-up and kept hidden until its command arrives.
TfrmReplace::TfrmReplace(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(QStringLiteral("Find and Replace"));
}
