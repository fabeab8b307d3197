// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace platform {

// Centres window on owner from their outer frames in screen coordinates, halves
// truncated toward zero; a window already shown only moves.
void centerOnWindow(QWidget* window, const QWidget* owner);

} // namespace platform
