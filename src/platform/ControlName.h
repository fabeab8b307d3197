// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// A control's name, which tests and screen readers find it by: its object name
// and its accessible name alike.
inline void setControlName(QWidget* control, const QString& name)
{
    control->setObjectName(name);
    control->setAccessibleName(name);
}

} // namespace platform
