// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowState.h"

#include "settings/Settings.h"

#include <QWidget>

namespace app {

void loadWindowState(QWidget& window, const settings::SettingsFile& stored)
{
    if (stored.read(settings::IsMaximized)) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    window.move(stored.read(settings::WindowLeft), stored.read(settings::WindowTop));
    window.resize(stored.read(settings::WindowWidth), stored.read(settings::WindowHeight));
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
