#pragma once

#include "info/InfoWindow.h"

class TfrmReadMe : public InfoWindow
{
    Q_OBJECT
public:
    explicit TfrmReadMe(QWidget* parent = nullptr);
};
