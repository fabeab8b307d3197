#pragma once

#include "info/InfoWindow.h"

class TfrmAbout : public InfoWindow
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};
