// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrintJob.h"

#include "platform/PlatformError.h"

#include <QColor>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

namespace printing {

namespace {

// Text is laid out at most this many characters at a time, so a paragraph of
// many megabytes never needs a layout of its own size.
constexpr qsizetype ChunkSize = 8192;

// Thrown by the page writer when the caller stops the job between pages.
struct Stopped
{
};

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
               const PageDone& pageDone)
        : m_device(device), m_painter(painter), m_pageDone(pageDone), m_font(font, &device),
          m_width(device.width()), m_height(device.height())
    {
        m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab stops every half inch, as on a typewriter page.
        m_option.setTabStopDistance(device.logicalDpiX() / 2.0);
    }

    // Paragraphs short enough go to the page together, many to a layout, which
    // costs far less than a layout each; a long one is laid out piece by piece.
    void paragraph(QStringView text)
    {
        if (text.size() >= ChunkSize) {
            flush();
            longParagraph(text);
            return;
        }
        if (m_batched > 0 && m_batch.size() + 1 + text.size() > ChunkSize)
            flush();
        if (m_batched++ > 0)
            m_batch.append(QChar::LineSeparator);
        m_batch.append(text);
    }

    void flush()
    {
        if (m_batched == 0)
            return;
        QTextLayout layout(m_batch, m_font, &m_device);
        layOut(layout);
        for (int i = 0; i < layout.lineCount(); ++i)
            place(layout.lineAt(i));
        m_batch.clear();
        m_batched = 0;
    }

    int pages() const { return m_pages; }

private:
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
        line.draw(&m_painter, QPointF(0, m_y - line.y()));
        m_y += height;
    }

    void newPage()
    {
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
    writer.flush();
}

} // namespace

int printText(QPagedPaintDevice& device, QStringView text, const QFont& font, const QColor& color,
              const PageDone& pageDone)
{
    useWholePrintablePage(device);
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::PlatformError(QStringLiteral("Unable to start the print job"));
    auto* printer = dynamic_cast<QPrinter*>(&device);
    try {
        painter.setPen(color);
        PageWriter writer(device, painter, font, pageDone);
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

} // namespace printing
