#include "editing/gotoform.h"

// Created at start-up and kept hidden until its command arrives.
TfrmGoto::TfrmGoto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGoto"));
    setWindowTitle(QStringLiteral("Go To Line"));
}
