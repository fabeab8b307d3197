// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace platform {

// Colours as the settings file stores them: 32-bit integers 0x00BBGGRR, or a
// desktop palette colour as 0x80000000 plus its index (the window background is
// 0x80000005, -2147483643), so a file written on Windows means the same here.
using ColorValue = qint32;

inline constexpr ColorValue WindowBackgroundColor = static_cast<ColorValue>(0x80000005u);
inline constexpr ColorValue WindowTextColor = static_cast<ColorValue>(0x80000008u);

// The colour to show: a palette colour is looked up in the desktop's palette now.
QColor toQColor(ColorValue value);

// A plain colour's value (alpha dropped).
ColorValue fromQColor(const QColor& color);

} // namespace platform
