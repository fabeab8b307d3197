// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace settings {
class SettingsFile;
}

namespace app {

// The main window's place, size and maximised state, as the settings file keeps
// them between runs. A maximised window keeps its design bounds behind it for
// when it is restored.
void loadWindowState(QWidget& window, const settings::SettingsFile& stored);
void saveWindowState(const QWidget& window, settings::SettingsFile& stored);

} // namespace app
