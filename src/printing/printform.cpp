#include "printing/printform.h"

// Created at start-up and kept hidden until its command arrives.
TfrmPrint::TfrmPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print"));
}
