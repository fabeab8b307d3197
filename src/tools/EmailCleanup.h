// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace tools {

// The text of a forwarded or quoted e-mail made readable, in four passes:
//  1. every run of two or more blanks becomes one blank (tabs stay);
//  2. the leading run of '>' and blanks of every line is removed;
//  3. lines with mail clutter are deleted: an '@' anywhere; a trimmed upper form
//     starting with SUBJECT:, DATE:, FROM:, TO: or SENT:; ORIGINAL and MESSAGE
//     with FOLLOWS or "--"; RECEIVED, WWW., HTTP, "___", "---", CONTENT or
//     MESSAGE ATTACHED; ID or MIME (also inside words); GET or FREE with EMAIL or
//     E-MAIL; a blank line whose next line is blank too;
//  4. a blank line whose next remaining line is blank is deleted, so runs of
//     blank lines shrink to one and none stays at the end.
// A line is blank when it holds only characters of code 0 to 32; the upper form
// is the system locale's upper case. Lines end at CR LF, LF or CR; every line
// that stays keeps its own break, a deleted line takes its break with it, and a
// final empty piece after the last break is not a line.
// Linear in the size of the text.
QString emailCleanup(QStringView text);

} // namespace tools
