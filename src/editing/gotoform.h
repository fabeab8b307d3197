#pragma once

#include <QDialog>

class TfrmGoto : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGoto(QWidget* parent = nullptr);
};
