// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QString>

#include <deque>

namespace platform {

// One character format of a rich-text document.
struct RtfCharFormat
{
    QString face;        // empty: no font given (the editor's own face)
    int halfPoints = 24; // font size in half points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color; // invalid: automatic (the editor's text colour)

    friend bool operator==(const RtfCharFormat&, const RtfCharFormat&) = default;
};

// A stretch of the text in one format, in UTF-8 bytes of RtfDocument::text.
struct RtfRun
{
    qsizetype start = 0;
    int length = 0;
    int format = 0; // index into RtfDocument::formats

    friend bool operator==(const RtfRun&, const RtfRun&) = default;
};

// What a rich-text file shows: its text as UTF-8 and the runs that cover it,
// back to back, adjacent runs in different formats (but for a run of more than
// 2 GB, which goes on in a run of its own). The runs are a deque: a document
// of many tiny runs never has them copied as they grow.
struct RtfDocument
{
    QByteArray text;
    QList<RtfCharFormat> formats;
    std::deque<RtfRun> runs;
};

// How every rich-text file starts.
inline constexpr QByteArrayView RtfSignature = "{\\rtf";

// True when data starts with RtfSignature.
bool looksLikeRtf(QByteArrayView data);

// Reads rich text: groups, the font and colour tables, bold, italic, underline,
// font, size and colour, paragraph and line breaks and tabs, 8-bit characters in
// the document's code page (or its font's character set), two-byte characters
// in the double-byte ones, Unicode characters, the escaped \ { and }. What is not
// shown (pictures, style sheets, document information, headers and footers,
// field instructions, any "\*" destination) is skipped. Never fails: broken,
// truncated or hostile input gives whatever text could be read, in time and
// memory linear in the input. lineBreak is what a paragraph or line break
// becomes in the text.
RtfDocument readRtf(QByteArrayView data, QByteArrayView lineBreak = "\n");

} // namespace platform
