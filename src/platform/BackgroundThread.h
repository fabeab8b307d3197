// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Gives the calling thread a smaller share of a busy core (nice 10 on Linux),
// so the window's thread comes first without starving this one.
void makeCurrentThreadBackground();

} // namespace platform
