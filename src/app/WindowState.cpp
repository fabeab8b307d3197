// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowState.h"

#include "settings/Settings.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace app {

namespace {

// A window this small is still usable; one showing less than this of itself
// on the screen cannot be reached and comes back fully on it.
constexpr int SmallestSide = 100;

// The stored placement as it is when the window fits on the screen and can be
// reached there; else the nearest placement that does. Values that no window
// could have (a width of 2147483647, a place far off every screen) come from
// a damaged or hand-edited file, and are put right without a word: the next
// Exit stores sound ones.
QRect reachable(QRect stored, const QRect& screen)
{
    stored.setWidth(
        std::clamp(stored.width(), SmallestSide, std::max(SmallestSide, screen.width())));
    stored.setHeight(
        std::clamp(stored.height(), SmallestSide, std::max(SmallestSide, screen.height())));
    const QRect shown = stored.intersected(screen);
    if (stored.top() >= screen.top() && shown.width() >= SmallestSide &&
        shown.height() >= SmallestSide / 2)
        return stored;
    stored.moveLeft(std::clamp(stored.left(), screen.left(), screen.right() - stored.width() + 1));
    stored.moveTop(std::clamp(stored.top(), screen.top(), screen.bottom() - stored.height() + 1));
    return stored;
}

} // namespace

void loadWindowState(QWidget& window, const settings::SettingsFile& stored)
{
    if (stored.read(settings::IsMaximized)) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    QRect placement(stored.read(settings::WindowLeft), stored.read(settings::WindowTop),
                    stored.read(settings::WindowWidth), stored.read(settings::WindowHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        placement = reachable(placement, screen->availableGeometry());
    window.move(placement.topLeft());
    window.resize(placement.size());
}

void saveWindowState(const QWidget& window, settings::SettingsFile& stored)
{
    stored.write(settings::IsMaximized, window.isMaximized());
    stored.write(settings::WindowLeft, window.x());
    stored.write(settings::WindowTop, window.y());
    stored.write(settings::WindowWidth, window.width());
    stored.write(settings::WindowHeight, window.height());
}

} // namespace app
