// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPushButton;

namespace platform {

// A push button in a window that has no default or cancel button, as on
// Windows: Enter (or the keypad's Enter) presses it only while it has the focus,
// and Enter in a text box or Esc presses nothing.
void pressOnlyWhenFocused(QPushButton* button);

} // namespace platform
