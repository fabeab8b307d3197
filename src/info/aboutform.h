// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "info/InfoWindow.h"

namespace info {

// The About window: the program icon beside the product title and description.
class TfrmAbout : public InfoWindow
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};

} // namespace info
