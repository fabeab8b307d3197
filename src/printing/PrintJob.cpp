// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrintJob.h"

#include "platform/PlatformError.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace printing {

namespace {

// Text is laid out at most this many characters at a time, so a paragraph of
// many megabytes never needs a layout of its own size.
constexpr qsizetype ChunkSize = 8192;

// How far ahead of a line with a character not met before the text is read for
// others, so that the glyph table is filled in a few steps.
constexpr qsizetype Lookahead = 65536;

// Thrown by the page writer when the caller stops the job between pages.
struct Stopped
{
};

// Characters a line may hold to be printed without Qt's text layout: printable
// Latin-1, which has no combining marks and no right-to-left letters. The soft
// hyphen is left out: the layout hides it unless a line breaks there.
bool isPlainCharacter(char16_t c)
{
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff && c != 0xad);
}

// Lines of plain characters that fit on one row go to the page straight from a
// table of glyphs and advances, which costs a fraction of laying them out (the
// shaping, the line breaking, the drawing item by item). The table is read from
// Qt's own layout of every pair of the characters met so far, so the glyphs and
// their places are the layout's own. A character the font has no glyph for is
// left to the layout (which draws it from a fallback font); a font that kerns,
// joins or substitutes any pair is not used here at all.
class PlainLines
{
public:
    PlainLines(const QFont& font, QPaintDevice& device, const QTextOption& option, qreal lineWidth);

    // False once the font turned out to shape plain text: no line goes this way.
    bool usable() const { return m_usable; }

    // Appends the line's glyphs and their places on a row at baseline, or returns
    // false when it holds anything else or might not fit on one row. Characters
    // not met before are learnt first, with those ahead in lookahead.
    bool shape(QStringView text, QStringView lookahead, qreal baseline, QList<quint32>& glyphs,
               QList<QPointF>& positions);

    const QRawFont& rawFont() const { return m_rawFont; }
    qreal ascent() const { return m_ascent; }
    qreal height() const { return m_height; }

private:
    enum class Kind : quint8
    {
        Unknown,
        Plain,
        Other
    };

    std::unique_ptr<QTextLayout> layOutOneRow(const QString& sample) const;
    void learn(QStringView lookahead);
    bool verify(const QString& newChars);

    const QFont& m_font;
    QPaintDevice& m_device;
    QTextOption m_option;
    bool m_usable = true;
    QRawFont m_rawFont;
    std::array<Kind, 256> m_kind{};
    // Advances in 64ths of a pixel, as the layout adds them up.
    std::array<qint64, 256> m_advance{};
    std::array<quint32, 256> m_glyph{};
    QString m_known;
    qint64 m_lineWidth;
    // How far a glyph may reach past its advance, and a pixel more: a line
    // that comes this close to the edge is left to the layout to break.
    qint64 m_slack = 64;
    qreal m_ascent = 0;
    qreal m_height = 0;
};

qint64 toFixed(qreal value)
{
    return qRound64(value * 64);
}

PlainLines::PlainLines(const QFont& font, QPaintDevice& device, const QTextOption& option,
                       qreal lineWidth)
    : m_font(font), m_device(device), m_option(option), m_rawFont(QRawFont::fromFont(font)),
      m_lineWidth(toFixed(lineWidth))
{
    // Lines drawn as glyphs would lose the font's lines.
    m_usable = m_rawFont.isValid() && !font.underline() && !font.overline() && !font.strikeOut();
    m_option.setWrapMode(QTextOption::NoWrap);
    for (char16_t c = 0; c < m_kind.size(); ++c)
        m_kind[c] = isPlainCharacter(c) ? Kind::Unknown : Kind::Other;
    // An empty line takes the room every line of the font's own glyphs takes.
    const auto empty = layOutOneRow(QString());
    m_ascent = empty->lineAt(0).ascent();
    m_height = empty->lineAt(0).height();
}

std::unique_ptr<QTextLayout> PlainLines::layOutOneRow(const QString& sample) const
{
    auto layout = std::make_unique<QTextLayout>(sample, m_font, &m_device);
    layout->setTextOption(m_option);
    layout->setCacheEnabled(false);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

bool PlainLines::shape(QStringView text, QStringView lookahead, qreal baseline,
                       QList<quint32>& glyphs, QList<QPointF>& positions)
{
    qint64 width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= m_kind.size())
            return false;
        if (m_kind[c.unicode()] == Kind::Unknown) {
            learn(lookahead);
            if (!m_usable)
                return false;
        }
        if (m_kind[c.unicode()] != Kind::Plain)
            return false;
        width += m_advance[c.unicode()];
    }
    if (width + m_slack > m_lineWidth)
        return false;
    // Of the blanks that end a paragraph, the layout draws one.
    qsizetype drawn = text.size();
    while (drawn > 1 && text[drawn - 1] == u' ' && text[drawn - 2] == u' ')
        --drawn;
    text.truncate(drawn);
    qint64 x = 0;
    for (const QChar c : text) {
        glyphs.append(m_glyph[c.unicode()]);
        positions.append(QPointF(double(x) / 64, baseline));
        x += m_advance[c.unicode()];
    }
    return true;
}

// Learns the characters not met before in lookahead at once, so that a text
// is verified in a few steps rather than one for each new character.
void PlainLines::learn(QStringView lookahead)
{
    QString newChars;
    for (const QChar c : lookahead) {
        if (c.unicode() < m_kind.size() && m_kind[c.unicode()] == Kind::Unknown &&
            !newChars.contains(c)) {
            if (m_rawFont.supportsCharacter(c))
                newChars.append(c);
            else
                m_kind[c.unicode()] = Kind::Other;
        }
    }
    if (!newChars.isEmpty() && !verify(newChars))
        m_usable = false;
}

// Lays out every pair of a new character with itself, the others and those
// met before, and takes their glyphs and advances when the layout places each
// glyph at the sum of the advances before it.
bool PlainLines::verify(const QString& newChars)
{
    const QString known = m_known + newChars;
    std::array<bool, 256> seen{};
    for (const QChar c : m_known)
        seen[c.unicode()] = true;
    // Laid out a few thousand at a time, so that no row grows too wide for
    // the layout's fixed-point places, however big the font.
    constexpr qsizetype PiecePairs = 1024;
    QString pairs;
    for (qsizetype next = 0; next < known.size() * newChars.size();) {
        pairs.clear();
        for (const qsizetype end = std::min(next + PiecePairs, known.size() * newChars.size());
             next < end; ++next) {
            const QChar a = known[next / newChars.size()];
            const QChar b = newChars[next % newChars.size()];
            pairs.append(a);
            pairs.append(b);
            pairs.append(b);
            pairs.append(a);
        }
        const auto layout = layOutOneRow(pairs);
        const QList<QGlyphRun> runs = layout->glyphRuns();
        if (layout->lineCount() != 1 || runs.size() != 1 ||
            layout->lineAt(0).height() != m_height || layout->lineAt(0).ascent() != m_ascent)
            return false;
        const QGlyphRun& run = runs.constFirst();
        if (run.rawFont() != m_rawFont)
            return false;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.size() != pairs.size() || positions.size() != pairs.size() ||
            toFixed(positions[0].x()) != 0)
            return false;
        const qint64 baseline = toFixed(positions[0].y());
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const char16_t c = pairs[i].unicode();
            if (toFixed(positions[i].y()) != baseline || glyphs[i] == 0)
                return false;
            if (seen[c] && m_glyph[c] != glyphs[i])
                return false;
            m_glyph[c] = glyphs[i];
            // In "abba" each character is followed by another.
            if (i + 1 < pairs.size()) {
                const qint64 advance = toFixed(positions[i + 1].x()) - toFixed(positions[i].x());
                if (advance < 0 || (seen[c] && m_advance[c] != advance))
                    return false;
                m_advance[c] = advance;
                seen[c] = true;
            }
        }
    }
    qreal reach = 0;
    for (const QChar c : newChars) {
        m_kind[c.unicode()] = Kind::Plain;
        const qreal right = m_rawFont.boundingRect(m_glyph[c.unicode()]).right();
        reach = std::max(reach, right - qreal(m_advance[c.unicode()]) / 64);
    }
    m_slack = std::max(m_slack, toFixed(std::ceil(reach)) + 64);
    m_known = known;
    return true;
}

void useWholePrintablePage(QPagedPaintDevice& device)
{
    QPageLayout layout = device.pageLayout();
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(layout.minimumMargins());
    device.setPageLayout(layout);
}

class PageWriter
{
public:
    PageWriter(QPagedPaintDevice& device, QPainter& painter, const QFont& font,
               const PageDone& pageDone, QStringView text, bool plainLines)
        : m_device(device), m_painter(painter), m_pageDone(pageDone), m_font(font, &device),
          m_width(device.width()), m_height(device.height()), m_text(text)
    {
        m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab stops every half inch, as on a typewriter page.
        m_option.setTabStopDistance(device.logicalDpiX() / 2.0);
        if (plainLines)
            m_plain.emplace(m_font, device, m_option, m_width);
    }

    // A plain line that fits on one row goes to the page straight away. Other
    // paragraphs short enough go to the page together, many to a layout, which
    // costs far less than a layout each; a long one is laid out piece by piece.
    void paragraph(QStringView text)
    {
        if (m_plain && m_plain->usable() && text.size() < ChunkSize && placePlain(text))
            return;
        if (text.size() >= ChunkSize) {
            flush();
            longParagraph(text);
            return;
        }
        if (m_batched > 0 && m_batch.size() + text.size() + 1 > ChunkSize)
            flush();
        // Every paragraph ends in a separator, the last one too, so that each
        // draws the blanks it ends with alike, wherever a batch ends.
        m_batch.append(text);
        m_batch.append(QChar::LineSeparator);
        ++m_batched;
    }

    // Lays out and places what is still waiting, and draws it.
    void finish()
    {
        flush();
        drawPlain();
    }

    int pages() const { return m_pages; }

private:
    void flush()
    {
        if (m_batched == 0)
            return;
        QTextLayout layout(m_batch, m_font, &m_device);
        layOut(layout);
        // The last line is the empty one after the last separator.
        for (int i = 0; i + 1 < layout.lineCount(); ++i)
            place(layout.lineAt(i));
        m_batch.clear();
        m_batched = 0;
    }

    bool placePlain(QStringView text)
    {
        const qreal height = m_plain->height();
        const bool turn = m_y > 0 && m_y + height > m_height;
        const qsizetype count = m_glyphs.size();
        const qsizetype at = text.data() - m_text.data();
        const QStringView lookahead = m_text.sliced(at, std::min(m_text.size() - at, Lookahead));
        // Where the line would go if no batch were waiting; if one is, it is
        // placed first and the line shaped again below it.
        if (!m_plain->shape(text, lookahead, (turn ? 0 : m_y) + m_plain->ascent(), m_glyphs,
                            m_positions))
            return false;
        if (m_batched > 0 || turn) {
            m_glyphs.resize(count);
            m_positions.resize(count);
            flush();
            if (m_y > 0 && m_y + height > m_height)
                newPage();
            m_plain->shape(text, lookahead, m_y + m_plain->ascent(), m_glyphs, m_positions);
        }
        m_y += height;
        return true;
    }

    // The plain lines of the page so far go to the device as one run of glyphs.
    void drawPlain()
    {
        if (m_glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_plain->rawFont());
        run.setGlyphIndexes(m_glyphs);
        run.setPositions(m_positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
        m_glyphs.clear();
        m_positions.clear();
    }

    void layOut(QTextLayout& layout) const
    {
        layout.setTextOption(m_option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(m_width);
        layout.endLayout();
    }

    void longParagraph(QStringView text)
    {
        qsizetype start = 0;
        for (;;) {
            qsizetype end = std::min(text.size(), start + ChunkSize);
            // Never split a surrogate pair.
            if (end < text.size() && end > start + 1 && text[end - 1].isHighSurrogate())
                --end;
            const bool last = end == text.size();
            QTextLayout layout(text.sliced(start, end - start).toString(), m_font, &m_device);
            layOut(layout);
            // Unless this is the paragraph's last piece, its last line may have
            // been cut short: it is laid out again at the head of the next piece.
            const int lineCount = layout.lineCount();
            const int placed = last || lineCount == 1 ? lineCount : lineCount - 1;
            for (int i = 0; i < placed; ++i)
                place(layout.lineAt(i));
            if (last)
                return;
            start += placed == lineCount ? end - start : layout.lineAt(placed).textStart();
        }
    }

    void place(const QTextLine& line)
    {
        const qreal height = line.height();
        // A line taller than a whole page still goes on a page of its own.
        if (m_y > 0 && m_y + height > m_height)
            newPage();
        drawPlain();
        line.draw(&m_painter, QPointF(0, m_y - line.y()));
        m_y += height;
    }

    void newPage()
    {
        drawPlain();
        if (m_pageDone && !m_pageDone(m_pages))
            throw Stopped();
        if (!m_device.newPage())
            throw platform::PlatformError(
                QStringLiteral("The printer failed on page %1").arg(m_pages + 1));
        ++m_pages;
        m_y = 0;
    }

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    const PageDone& m_pageDone;
    QFont m_font;
    QTextOption m_option;
    qreal m_width;
    qreal m_height;
    qreal m_y = 0;
    int m_pages = 1;
    QString m_batch;
    int m_batched = 0;
    QStringView m_text;
    std::optional<PlainLines> m_plain;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};

void writeParagraphs(PageWriter& writer, QStringView text)
{
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        writer.paragraph(text.sliced(start, end - start));
        if (end == text.size())
            break;
        start =
            end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
        if (start == text.size())
            break;
    }
    writer.finish();
}

int runJob(QPagedPaintDevice& device, QStringView text, const QFont& font, const QColor& color,
           const PageDone& pageDone, bool plainLines)
{
    useWholePrintablePage(device);
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::PlatformError(QStringLiteral("Unable to start the print job"));
    auto* printer = dynamic_cast<QPrinter*>(&device);
    try {
        painter.setPen(color);
        PageWriter writer(device, painter, font, pageDone, text, plainLines);
        try {
            writeParagraphs(writer, text);
        } catch (const Stopped&) {
            // Where the engine can take the job back, nothing is printed;
            // Qt's PDF and CUPS engines cannot, and finish the pages done.
            if (printer)
                printer->abort();
            if (painter.isActive())
                painter.end();
            return writer.pages();
        }
        if (!painter.end() || (printer && printer->printerState() == QPrinter::Error))
            throw platform::PlatformError(QStringLiteral("The printer failed to finish the job"));
        return writer.pages();
    } catch (...) {
        if (printer)
            printer->abort();
        if (painter.isActive())
            painter.end();
        throw;
    }
}

} // namespace

int printText(QPagedPaintDevice& device, QStringView text, const QFont& font, const QColor& color,
              const PageDone& pageDone)
{
    return runJob(device, text, font, color, pageDone, true);
}

namespace detail {

int printTextLaidOut(QPagedPaintDevice& device, QStringView text, const QFont& font,
                     const QColor& color, const PageDone& pageDone)
{
    return runJob(device, text, font, color, pageDone, false);
}

} // namespace detail

} // namespace printing
