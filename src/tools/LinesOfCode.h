// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tools {

// Lines that are neither empty after trimming codes 0 to 32 nor start with "//"
// once trimmed. Lines end at CR LF, LF or a CR alone, as the editor splits them.
qint64 linesOfCode(const QString& text);

QString linesOfCodeMessage(qint64 lines);
QString linesOfCodeCaption();

} // namespace tools
