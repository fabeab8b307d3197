// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RtfReader.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

// Blanks are styled apart from the words around them, in a style that looks the
// same: it splits each line into words, which the component's position cache
// then measures once instead of asking Qt to shape every line anew. A style's
// blank twin is the same number with this bit set; plain text is style 0 and
// its blanks style 1.
inline constexpr int BlankStyle = 1;

// A rich-text file's formats are shown through pairs of styles: a style and its
// blank twin. Styles 32-39 are the component's own, so pairs skip them.
inline constexpr int StylePairs = 124;

// Styles are computed and handed over in pieces of this size, so styling a
// huge document never needs a second copy of it.
inline constexpr long StyleChunk = 1 << 16;

// The style of a pair (its blank twin is that | BlankStyle).
int pairStyle(int pair);
// The pair a style belongs to; the component's own styles count as pair 0.
int pairOfStyle(int style);

// How far apart two formats look, for a document with more formats than pairs.
int formatDistance(const RtfCharFormat& a, const RtfCharFormat& b);

struct StylePairAssignment
{
    // The format each pair shows, pair 0 first (at most StylePairs of them).
    QList<RtfCharFormat> pairFormats;
    // The pair each of the document's formats is shown in, by format index.
    std::vector<int> pairOfFormat;
};

// How many bytes of the document's text each of its formats covers.
std::vector<qsizetype> bytesPerFormat(const RtfDocument& doc);

// The formats that cover the most text (used[i] for formats[i]) get pairs of
// their own, most first, so pair 0 (the one typed text gets) shows the
// commonest; equal ones keep the document's order. A format left without a
// pair of its own is shown in the pair that looks nearest (the lower on a tie).
StylePairAssignment assignStylePairs(const QList<RtfCharFormat>& formats,
                                     const std::vector<qsizetype>& used);

// The styles of text[0, length) in one style: its blank twin on blanks.
void styleBlanks(const char* text, qsizetype length, int style, char* styles);

// Hands the styles of the document's text, run by run in the pairs given, to
// put(styles, length) in pieces of at most StyleChunk bytes.
void styleRuns(const RtfDocument& doc, const std::vector<int>& pairOfFormat,
               const std::function<void(const char*, qsizetype)>& put);

// The styles of text already styled in pairs, given as the component hands it
// out (each byte followed by its style): every byte keeps its pair, one outside
// the first pairs in use goes to pair 0, and the blank twin is chosen afresh.
void restyleBlanks(const char* styledText, qsizetype length, int pairs, char* styles);

// An upper bound of how wide lines are, in units of the widest printable ASCII
// character: a tab counts a whole tab stop, a control character its shown
// mnemonic, and every byte of a non-ASCII character (or of invalid UTF-8, which
// is shown as a hex mnemonic) counts four. Text is fed in pieces in order; a
// piece continues the line the previous one ended in.
class LineWidthBound
{
public:
    // Any line this wide may wrap in any view: measuring stops there.
    static constexpr long Enough = 1 << 12;

    explicit LineWidthBound(int tabWidth);
    void feed(const char* text, qsizetype length);
    long widest() const { return std::max(m_widest, m_current); }

private:
    unsigned char m_units[256];
    long m_current = 0;
    long m_widest = 0;
};

} // namespace platform
