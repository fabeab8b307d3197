// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tools {

// The text with every "<" as "&lt;" and every ">" as "&gt;" ("&" and everything
// else untouched), after a first line "<pre>" and followed by a last line "</pre>".
// lineBreak is what the editor writes for a new line. The frame lines end with
// it, and one goes in before "</pre>" unless the text is empty or already ends
// with a line break, just as adding a paragraph to the editor does.
QString webReadyCode(const QString& text, const QString& lineBreak);

// The twelve-line page template, its lines joined by lineBreak, none after the last.
QString htmlSkeleton(const QString& lineBreak = QStringLiteral("\n"));

} // namespace tools
