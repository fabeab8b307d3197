// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextLines.h"

namespace platform {

// Each call fills line with offsets and moves on to line.next: for "a\r\nb" the first call gives
// begin 0, end 1, next 3, the second begin 3, end 4, next 4; a final "\n" yields no empty last
// line.
bool TextLineCursor::next(TextLine& line)
{
    if (m_pos >= m_data.size())
        return false;
    line.begin = m_pos;
    const qsizetype newline = m_data.indexOf('\n', m_pos);
    if (newline < 0) {
        line.end = line.next = m_data.size();
    } else {
        // The newline > m_pos test keeps a break at the line's start from reading the previous
        // line's byte.
        line.end = (newline > m_pos && m_data[newline - 1] == '\r') ? newline - 1 : newline;
        line.next = newline + 1;
    }
    m_pos = line.next;
    return true;
}

QByteArray lineBreakOf(QByteArrayView data)
{
    const qsizetype newline = data.indexOf('\n');
    // newline > 0 keeps data[newline - 1] in range when the data starts with "\n".
    if (newline > 0 && data[newline - 1] == '\r')
        return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace platform
