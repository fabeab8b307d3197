// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace platform {

// Line-by-line reading of the raw bytes of a configuration file, for editing it in
// place: every offset is into the original bytes, so whatever lies between the
// lines a program changes is copied through byte for byte.
struct TextLine
{
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0;   // end of the text, before "\n" or "\r\n"
    qsizetype next = 0;  // first byte of the following line

    // False only for a last line that runs to the end of the data.
    bool hasBreak() const { return next != end; }
    QByteArrayView text(QByteArrayView data) const { return data.sliced(begin, end - begin); }
};

// Steps through the lines; a line ends at "\n", and a "\r" right before it
// belongs to the line break, not to the text.
class TextLineCursor
{
public:
    explicit TextLineCursor(QByteArrayView data) : m_data(data) {}

    bool next(TextLine& line);

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// The file's own line break (its first one), "\n" for a file without any, for the
// lines a program adds.
QByteArray lineBreakOf(QByteArrayView data);

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Without the blanks (spaces and tabs) at either end.
QByteArrayView trimBlanks(QByteArrayView text);

} // namespace platform
