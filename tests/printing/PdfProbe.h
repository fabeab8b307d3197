// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Reads a printed PDF back with poppler's command-line tools (package poppler-utils).
namespace pdfprobe {

// A PDF writer that gives out after a number of pages, as a printer that fails
// in the middle of a job.
class FailingWriter : public QPdfWriter
{
public:
    FailingWriter(const QString& path, int goodPages) : QPdfWriter(path), m_goodPages(goodPages) {}
    bool newPage() override
    {
        if (--m_goodPages <= 0)
            return false;
        return QPdfWriter::newPage();
    }

private:
    int m_goodPages;
};

inline QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed (is poppler-utils installed?): %s", qPrintable(program),
                 process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

inline QString infoField(const QString& pdf, const QString& field)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpression pattern(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                     QRegularExpression::MultilineOption);
    return pattern.match(info).captured(1).trimmed();
}

inline int pages(const QString& pdf)
{
    return infoField(pdf, QStringLiteral("Pages")).toInt();
}

inline QString title(const QString& pdf)
{
    return infoField(pdf, QStringLiteral("Title"));
}

// The first page's size in points.
inline QSizeF pageSize(const QString& pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("([\\d.]+) x ([\\d.]+) pts"))
            .match(infoField(pdf, QStringLiteral("Page size")));
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// The text of each page, each line trimmed, empty lines left out.
inline QList<QStringList> pageLines(const QString& pdf)
{
    const QString text = QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
    QList<QStringList> result;
    QStringList pages = text.split(u'\f');
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    for (const QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(u'\n')) {
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        }
        result.append(lines);
    }
    return result;
}

inline QImage render(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// How a rendered page looks: every pixel either white or a tint of one colour.
struct Ink
{
    qsizetype inked = 0;   // pixels that are not white
    qsizetype solid = 0;   // pixels in the full colour
    qsizetype foreign = 0; // pixels that are no tint of the colour
};

inline Ink inkOf(const QImage& image, const QColor& color)
{
    const int c[3] = {color.red(), color.green(), color.blue()};
    // The channel that moves most between white and the colour measures the tint.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (255 - c[i] > 255 - c[k])
            k = i;
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int p[3] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                continue;
            ++ink.inked;
            const double a = (255.0 - p[k]) / (255.0 - c[k]);
            bool tint = true;
            for (int i = 0; i < 3; ++i)
                tint = tint && std::abs(255.0 - a * (255 - c[i]) - p[i]) <= 24;
            if (!tint)
                ++ink.foreign;
            else if (a > 0.9)
                ++ink.solid;
        }
    }
    return ink;
}

// One glyph as a page's content stream draws it: the font's resource name, the
// glyph, and its place on the page in 64ths of a device pixel.
struct Glyph
{
    QByteArray font;
    QByteArray glyph;
    qint64 x = 0;
    qint64 y = 0;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

struct PageText
{
    QList<Glyph> glyphs; // in the order they are drawn
    int textObjects = 0; // BT ... ET blocks
};

inline char* toString(const Glyph& glyph)
{
    return qstrdup(QByteArray(glyph.font + ' ' + glyph.glyph + " at " +
                              QByteArray::number(glyph.x / 64.0) + ", " +
                              QByteArray::number(glyph.y / 64.0))
                       .constData());
}

// The text each page draws, read from the content streams of a PDF written by
// Qt's PDF engine (which draws every glyph as "dx dy Td <glyph> Tj").
inline QList<PageText> pageText(const QString& pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QList<PageText> pages;
    for (qsizetype at = data.indexOf("stream"); at >= 0; at = data.indexOf("stream", at)) {
        qsizetype start = at + 6;
        if (data.mid(start, 2) == "\r\n")
            start += 2;
        else if (data.mid(start, 1) == "\n")
            start += 1;
        else {
            at = start;
            continue;
        }
        const qsizetype end = data.indexOf("endstream", start);
        if (end < 0)
            break;
        at = end + 9;
        // Only zlib streams (which begin 0x78) can be pages. qUncompress wants
        // the size up front; a guess will do, it grows.
        if (end - start < 2 || data[start] != 0x78)
            continue;
        QByteArray zipped(4, '\0');
        zipped[1] = 0x10;
        zipped += data.mid(start, end - start);
        const QByteArray content = qUncompress(zipped);
        // Fonts are streams too; a page's content draws text objects.
        if (!content.contains("\nBT\n") || !content.contains(" Tf"))
            continue;
        PageText page;
        QByteArray font;
        double x = 0;
        double y = 0;
        QList<QByteArray> operands;
        for (const QByteArray& token : content.simplified().split(' ')) {
            const char c = token.isEmpty() ? ' ' : token[0];
            if (QByteArrayView("0123456789-.+/<[(").contains(c)) {
                operands.append(token);
                continue;
            }
            if (token == "BT") {
                ++page.textObjects;
                x = y = 0;
            } else if (token == "Tf" && operands.size() == 2) {
                font = operands[0];
            } else if (token == "Tm" && operands.size() == 6) {
                x = operands[4].toDouble();
                y = operands[5].toDouble();
            } else if (token == "Td" && operands.size() == 2) {
                x += operands[0].toDouble();
                y += operands[1].toDouble();
            } else if (token == "Tj" && operands.size() == 1) {
                page.glyphs.append({font, operands[0], qRound64(x * 64), qRound64(y * 64)});
            }
            operands.clear();
        }
        pages.append(page);
    }
    return pages;
}

} // namespace pdfprobe
