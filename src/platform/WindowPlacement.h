// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace platform {

// Centres window on owner from their outer frames in screen coordinates, halves
// truncated toward zero; a window already shown only moves.
void centerOnWindow(QWidget* window, const QWidget* owner);

// Shows a modeless window of owner's, centred on it, in front and active.
// opening runs first when the window is not showing yet: only an opening
// resets it, since the tray hides and shows it again with owner, and what the
// user left in it must survive that.
void showModeless(QWidget* window, const QWidget* owner, const std::function<void()>& opening);

} // namespace platform
