// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {
class RichEdit;
}

namespace documents {

// The caret's place as the status bar shows it: display line, ", ", column, from 1.
QString caretPositionText(const platform::RichEdit& editor);

} // namespace documents
