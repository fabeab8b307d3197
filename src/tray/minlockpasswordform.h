#pragma once

#include <QDialog>

class TfrmMinLockPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMinLockPassword(QWidget* parent = nullptr);
};
