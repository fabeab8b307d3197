// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tools {

// Both counts look at the whole text; line breaks may be CR LF, LF or CR alone,
// which gives the same numbers because every CR, LF and tab is dropped or blanked.
// Characters are UTF-16 code units, as QString counts them.

// Every five characters are one word, after CR, LF and tab are deleted (so the
// words on either side of a line break run together), the text is trimmed of
// codes 0 to 32 at both ends and each run of blanks counts as one character.
qint64 wordCountFiveLetters(const QString& text);

// The blanks left after CR, LF and tab become blanks, the text is trimmed and
// blank runs are reduced to one, plus one. An empty text therefore has one word.
qint64 wordCountEachWord(const QString& text);

QString wordCountFiveLettersMessage(qint64 words);
QString wordCountEachWordMessage(qint64 words);
QString wordCountCaption();

} // namespace tools
