// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "info/InfoWindow.h"

namespace info {

// The ReadMe window: the feature list and terms of use above an OK button.
class TfrmReadMe : public InfoWindow
{
    Q_OBJECT
public:
    explicit TfrmReadMe(QWidget* parent = nullptr);
};

} // namespace info
