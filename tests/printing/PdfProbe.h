// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace pdfprobe
