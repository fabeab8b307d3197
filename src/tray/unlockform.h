#pragma once

#include <QDialog>

class TfrmUnlock : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUnlock(QWidget* parent = nullptr);
};
