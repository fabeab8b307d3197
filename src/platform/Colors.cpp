// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {

// Maps the low byte of a palette colour value to a role in Qt's palette; any index not listed
// here, 0 among them, falls back to Window.
QPalette::ColorRole roleOfSystemColor(int index)
{
    switch (index) {
    case 5: // window
        return QPalette::Base;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 4:  // menu
    case 15: // button face
        return QPalette::Button;
    case 16:
        return QPalette::Dark;
    case 18:
        return QPalette::ButtonText;
    case 20:
        return QPalette::Light;
    case 21:
        return QPalette::Shadow;
    case 22:
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 9:
    case 19:
        return QPalette::WindowText;
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor toQColor(ColorValue value)
{
    const auto bits = static_cast<quint32>(value);
    // Only a top byte of exactly 0x80 marks a palette colour: 0x80000005 looks up index 5, Base.
    // Any other value is read as 0x00BBGGRR with its top byte ignored, so 0x00FF8000 gives red 0,
    // green 0x80, blue 0xFF.
    if ((bits & 0xFF000000u) == 0x80000000u)
        return QGuiApplication::palette().color(roleOfSystemColor(static_cast<int>(bits & 0xFFu)));
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

ColorValue fromQColor(const QColor& color)
{
    // toRgb first converts a colour given in another spec (HSV, CMYK); the result never reads back
    // as a palette colour, since each channel fits 8 bits and the top byte stays zero.
    const QColor rgb = color.toRgb();
    return static_cast<ColorValue>(static_cast<quint32>(rgb.red()) |
                                   (static_cast<quint32>(rgb.green()) << 8) |
                                   (static_cast<quint32>(rgb.blue()) << 16));
}

} // namespace platform
