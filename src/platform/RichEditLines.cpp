// SPDX-License-Identifier: GPL-3.0-or-later
// Display lines (rows of wrapped paragraphs) and the paragraph view.
#include "platform/RichEdit.h"

#include "platform/PlatformError.h"
#include "platform/RichEditStyles.h"
#include "platform/RichEditView.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstdint>

namespace platform {

long RichEdit::displayLineStart(long byte) const
{
    using B = QsciScintillaBase;
    const long line = send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
    const long lineStart = send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    if (byte == lineStart || !m_wrap.componentWraps())
        return lineStart;
    const long y0 = send(B::SCI_POINTYFROMPOSITION, 0, lineStart);
    const long y = send(B::SCI_POINTYFROMPOSITION, 0, byte);
    if (y <= y0)
        return lineStart;
    return firstPositionAtY(lineStart, byte, y);
}

// The first character start in [lo, hi] whose row is at y or below; hi must be
// a character start at y or below.
long RichEdit::firstPositionAtY(long lo, long hi, long y) const
{
    using B = QsciScintillaBase;
    while (lo < hi) {
        // A character start in [lo, hi): the one before a point past the middle
        // (one that rounded up to hi would never narrow the range).
        const long mid = std::clamp(
            send(B::SCI_POSITIONBEFORE, static_cast<unsigned long>(lo + (hi - lo) / 2 + 1)), lo,
            hi - 1);
        if (send(B::SCI_POINTYFROMPOSITION, 0, mid) >= y)
            hi = mid;
        else
            lo = send(B::SCI_POSITIONAFTER, static_cast<unsigned long>(mid));
    }
    return hi;
}

QPoint RichEdit::caretPos() const
{
    using B = QsciScintillaBase;
    const long byte = send(B::SCI_GETSELECTIONEND);
    const long line = send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
    const long lineStart = send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long displayLine = line;
    long rowStart = lineStart;
    if (m_wrap.componentWraps()) {
        displayLine = send(B::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
        if (byte != lineStart) {
            const long height = std::max(1L, send(B::SCI_TEXTHEIGHT, 0));
            const long y0 = send(B::SCI_POINTYFROMPOSITION, 0, lineStart);
            const long y = send(B::SCI_POINTYFROMPOSITION, 0, byte);
            displayLine += (y - y0) / height;
            rowStart = displayLineStart(byte);
        }
    }
    // A row of a wrapped line is at most a view wide; a line may be megabytes.
    const long column = rowStart == lineStart ? columnOf(lineSpan(line), byte)
                        : byte == rowStart    ? 0
                                              : send(B::SCI_COUNTCODEUNITS,
                                                     static_cast<unsigned long>(rowStart), byte);
    return QPoint(static_cast<int>(column), static_cast<int>(displayLine));
}

int RichEdit::displayLineCount() const
{
    using B = QsciScintillaBase;
    const long lines = send(B::SCI_GETLINECOUNT);
    if (!m_wrap.componentWraps())
        return static_cast<int>(lines);
    return static_cast<int>(send(B::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(lines - 1)) +
                            send(B::SCI_WRAPCOUNT, static_cast<unsigned long>(lines - 1)));
}

long RichEdit::ensureWrappedTo(int displayLine) const
{
    using B = QsciScintillaBase;
    // Wrapping runs from the top in idle time, so a display line below the
    // wrapped part first maps to a paragraph too far down (never too far up).
    // Asking the component to make that paragraph visible wraps everything still
    // pending above it; after that the mapping is exact.
    const long lines = send(B::SCI_GETLINECOUNT);
    const long estimate = send(B::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(displayLine));
    send(B::SCI_ENSUREVISIBLE, static_cast<unsigned long>(std::min(estimate, lines - 1)));
    return send(B::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(displayLine));
}

qsizetype RichEdit::lineIndex(int displayLine) const
{
    using B = QsciScintillaBase;
    if (displayLine == -1)
        return toChar(displayLineStart(send(B::SCI_GETSELECTIONEND)));
    if (displayLine < 0)
        return -1;
    const long lines = send(B::SCI_GETLINECOUNT);
    if (!m_wrap.componentWraps()) {
        if (displayLine >= lines)
            return -1;
        return send(B::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(displayLine),
                    B::SC_LINECHARACTERINDEX_UTF16);
    }
    const long docLine = ensureWrappedTo(displayLine);
    if (docLine >= lines)
        return -1;
    const long firstVisible = send(B::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(docLine));
    const long sub = displayLine - firstVisible;
    const long lineStart = send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(docLine));
    if (sub <= 0)
        return toChar(lineStart);
    if (sub >= send(B::SCI_WRAPCOUNT, static_cast<unsigned long>(docLine)))
        return -1;
    // The first position whose row is the wanted one.
    const long height = std::max(1L, send(B::SCI_TEXTHEIGHT, 0));
    const long targetY = send(B::SCI_POINTYFROMPOSITION, 0, lineStart) + sub * height;
    return toChar(firstPositionAtY(
        lineStart, send(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(docLine)), targetY));
}

// ---------------------------------------------------------------- paragraphs

int RichEdit::Lines::count() const
{
    using B = QsciScintillaBase;
    const long lines = m_edit->send(B::SCI_GETLINECOUNT);
    const long last = lines - 1;
    const bool lastEmpty =
        m_edit->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last)) ==
        m_edit->send(B::SCI_GETLENGTH);
    return static_cast<int>(lastEmpty ? last : lines);
}

QString RichEdit::Lines::at(int index) const
{
    using B = QsciScintillaBase;
    if (index < 0 || index >= count())
        throw PlatformError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_edit->textRange(
        m_edit->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index)),
        m_edit->send(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index)));
}

QString RichEdit::lineBreak() const
{
    using B = QsciScintillaBase;
    switch (send(B::SCI_GETEOLMODE)) {
    case B::SC_EOL_CRLF:
        return QStringLiteral("\r\n");
    case B::SC_EOL_CR:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

void RichEdit::Lines::insert(int index, const QString& text)
{
    using B = QsciScintillaBase;
    const int n = count();
    if (index < 0 || index > n)
        throw PlatformError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const QByteArray eol = m_edit->lineBreak().toLatin1();
    if (index < n) {
        const long at = m_edit->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
        m_edit->replaceBytes(at, at, text.toUtf8() + eol);
        return;
    }
    // Appending: the text may not end with a line break yet.
    const long length = m_edit->send(B::SCI_GETLENGTH);
    const long lastStart = m_edit->send(
        B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(m_edit->send(B::SCI_GETLINECOUNT) - 1));
    const QByteArray prefix = lastStart < length ? eol : QByteArray();
    m_edit->replaceBytes(length, length, prefix + text.toUtf8() + eol);
}

void RichEdit::Lines::remove(int index)
{
    using B = QsciScintillaBase;
    if (index < 0 || index >= count())
        throw PlatformError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const long start = m_edit->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
    const long end =
        index + 1 < m_edit->send(B::SCI_GETLINECOUNT)
            ? m_edit->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index + 1))
            : m_edit->send(B::SCI_GETLENGTH);
    m_edit->replaceBytes(start, end, QByteArray());
}

} // namespace platform
