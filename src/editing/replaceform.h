#pragma once

#include <QDialog>

class TfrmReplace : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReplace(QWidget* parent = nullptr);
};
