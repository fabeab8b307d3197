// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "PdfProbe.h"
#include "platform/PlatformError.h"
#include "printing/PrintJob.h"
#include "printing/PrintTarget.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// Every test that counts lines uses this one fixed-width font, so linesPerPage and the printed
// text share the same metrics.
QFont testFont()
{
    return QFont(u"DejaVu Sans Mono"_s, 10);
}

// Lines of text a page holds in font: as many whole lines as fit.
int linesPerPage(QPrinter& printer, const QFont& font)
{
    // The font is rebound to the printer, so the line height comes out in printer pixels, the same
    // unit as the page rectangle below.
    QTextLayout layout(u"Xg"_s, QFont(font, &printer), &printer);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Any width wide enough for the two-glyph sample will do, because only the line's height is
    // read.
    line.setLineWidth(1000);
    layout.endLayout();
    // A PDF page can be printed to its edges.
    const int page = printer.pageLayout().fullRectPixels(printer.resolution()).height();
    return static_cast<int>(page / line.height());
}

// Words of random lengths with no line break, seeded.
QString words(qsizetype length, quint32 seed, bool withSpaces = true)
{
    // The same seed always gives the same text, so data rows and their expected results repeat
    // across runs.
    QRandomGenerator random(seed);
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        // Word lengths run from 1 to 13 letters, because the upper bound is exclusive.
        const int word = random.bounded(1, 14);
        for (int i = 0; i < word; ++i)
            text.append(QChar(u'a' + random.bounded(26)));
        // Without spaces the result is one unbroken word, which can only wrap in the middle of the
        // word.
        if (withSpaces)
            text.append(u' ');
    }
    // The loop overshoots by up to one word and a space, so the text is cut to exactly length
    // characters, possibly mid-word or ending in a blank.
    text.truncate(length);
    return text;
}

} // namespace

// Each test prints through the printing module into a PDF inside a temporary directory and then
// inspects that PDF with pdfprobe helpers; the directory and its files go away with the test
// object.
class PrintJobTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the files named so far and is never reset, so every test and every data row writes a
    // fresh PDF.
    int m_files = 0;

    // The counter is pre-incremented, so the first file is named job1.pdf.
    QString nextPdf() { return m_dir.filePath(u"job%1.pdf"_s.arg(++m_files)); }

private Q_SLOTS:
    // Each row joins the same lines with a different line-break convention. The last row adds a
    // trailing break, which must produce neither a seventh page nor an extra line.
    void linesFollowOnFromPageToPage_data()
    {
        QTest::addColumn<QString>("lineBreak");
        QTest::addColumn<bool>("breakAtEnd");
        QTest::newRow("CR LF") << u"\r\n"_s << false;
        QTest::newRow("LF") << u"\n"_s << false;
        QTest::newRow("CR") << u"\r"_s << false;
        QTest::newRow("LF, and one at the end") << u"\n"_s << true;
    }
    void linesFollowOnFromPageToPage()
    {
        QFETCH(QString, lineBreak);
        QFETCH(bool, breakAtEnd);
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        // Measured on the target's own printer, so the expected page split uses the same
        // resolution as printText.
        const int perPage = linesPerPage(target.printer(), testFont());
        // 10 points with the font's own line spacing: about 72 lines on A4.
        QVERIFY2(perPage >= 65 && perPage <= 78, qPrintable(QString::number(perPage)));
        // Five full pages and a bit of a sixth.
        const int count = 5 * perPage + 5;
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines.append(u"Line %1 of the document"_s.arg(i));
        // A trailing break leaves an empty last line, and the checks below require it to print
        // nothing.
        const QString text = lines.join(lineBreak) + (breakAtEnd ? lineBreak : QString());

        const int pages =
            printing::printText(target.startJob(u"long.txt"_s), text, testFont(), Qt::black);

        // printText's return value, the PDF's page count and the per-page text must all agree.
        QCOMPARE(pages, 6);
        QCOMPARE(pdfprobe::pages(pdf), 6);
        QCOMPARE(pdfprobe::title(pdf), u"long.txt"_s);
        const QList<QStringList> printed = pdfprobe::pageLines(pdf);
        QCOMPARE(printed.size(), 6);
        // Each page must hold exactly perPage consecutive lines, so no line is dropped, repeated
        // or moved; mid clips the sixth page to the 5 lines that remain.
        for (int page = 0; page < 6; ++page)
            QCOMPARE(printed[page], lines.mid(page * perPage, perPage));
    }

    // The callback receives the number of pages finished so far, and its return value says whether
    // to continue.
    void stoppingBetweenPagesEndsTheJobWithThePagesDone()
    {
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        const int perPage = linesPerPage(target.printer(), testFont());
        QStringList lines;
        for (int i = 1; i <= 5 * perPage; ++i)
            lines.append(u"Line %1"_s.arg(i));
        QList<int> calls;

        const int pages = printing::printText(target.startJob(u"t"_s), lines.join(u'\n'),
                                              testFont(), Qt::black, [&](int pagesDone) {
                                                  calls.append(pagesDone);
                                                  // It returns false once page 2 is done, so the job
                                                  // ends with two pages and the callback is never
                                                  // asked about page 3.
                                                  return pagesDone < 2;
                                              });

        // The callback is called once per finished page, in order, and not again after it returns
        // false.
        QCOMPARE(calls, QList<int>({1, 2}));
        QCOMPARE(pages, 2);
        QCOMPARE(pdfprobe::pageLines(pdf),
                 QList<QStringList>({lines.mid(0, perPage), lines.mid(perPage, perPage)}));
        // The printer takes the next job as usual.
        QCOMPARE(printing::printText(target.startJob(u"t"_s), lines.join(u'\n'), testFont(),
                                     Qt::black, [](int) { return true; }),
                 5);
        // The second job rewrites the same file, so the PDF now has all 5 pages, which shows that
        // the stopped job left the printer ready for another.
        QCOMPARE(pdfprobe::pages(pdf), 5);
    }

    void emptyLinesKeepTheirPlace()
    {
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        const int perPage = linesPerPage(target.printer(), testFont());
        // A page of empty lines pushes the last line onto page two.
        const QString text = u"first"_s + QString(u"\n"_s).repeated(perPage) + u"last"_s;
        // perPage breaks after "first" put "last" on line perPage + 1, the top of page two. The
        // empty lines print no text, so each page shows a single line.
        QCOMPARE(printing::printText(target.startJob(u"t"_s), text, testFont(), Qt::black), 2);
        QCOMPARE(pdfprobe::pageLines(pdf), QList<QStringList>({{u"first"_s}, {u"last"_s}}));
    }

    // Rows without blanks can only break inside a word, which exercises wrapping anywhere rather
    // than at word boundaries.
    void longLinesWrapAtThePageWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << words(2000, 1);
        QTest::newRow("one long word") << words(3000, 2, false);
        // Longer than the piece laid out at a time.
        QTest::newRow("words, 50,000 characters") << words(50000, 3);
        QTest::newRow("no blank, 30,000 characters") << words(30000, 4, false);
        // The mix of lengths, plus an empty paragraph before "short", checks that each paragraph
        // starts wrapping afresh and that empty paragraphs add no row.
        QTest::newRow("short and long paragraphs") << words(300, 5) + u"\n"_s + words(20000, 6) +
                                                          u"\n\nshort\n"_s + words(9000, 7) +
                                                          u"\n"_s + words(100, 8);
    }
    void longLinesWrapAtThePageWidth()
    {
        QFETCH(QString, text);
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        QPrinter& printer = target.printer();
        printing::printText(target.startJob(u"t"_s), text, testFont(), Qt::black);

        // The rows as each whole paragraph laid out at once at the page width.
        QStringList expected;
        // The expected rows are rebuilt with QTextLayout at the printer's width and with the wrap
        // mode the output has to match.
        for (const QString& paragraph : text.split(u'\n')) {
            QTextLayout layout(paragraph, QFont(testFont(), &printer), &printer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
                row.setLineWidth(printer.width());
                // Rows are compared without blanks at either end, and rows made only of blanks are
                // dropped.
                const QString rowText = paragraph.mid(row.textStart(), row.textLength()).trimmed();
                if (!rowText.isEmpty())
                    expected.append(rowText);
            }
            layout.endLayout();
        }
        // Guards against text that never wraps, which would make the comparison trivial.
        QVERIFY(expected.size() > 1);

        // Page boundaries are merged away, because only the sequence of rows is under test here.
        QStringList printed;
        for (const QStringList& page : pdfprobe::pageLines(pdf))
            printed += page;
        QCOMPARE(printed, expected);
    }

    // Plain lines go to the page straight from a table of glyphs; whatever path
    // a line takes, every glyph lands where Qt's layout puts it, on the same page.
    void everyGlyphWhereTheLayoutPutsIt_data()
    {
        // direct says whether some lines may bypass the layout, which the test checks through the
        // count of PDF text objects.
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("direct"); // some lines skip the layout

        // Lines of words, punctuation and runs of blanks, from short to well over
        // the page width (wrapping at blanks, or anywhere in a long word), over
        // several pages; some end close to the edge.
        QStringList prose;
        for (int i = 0; i < 260; ++i) {
            // Lengths cycle between 40 and 129 as i*7 wraps modulo 90. For example, i=13 gives 40
            // + 91 % 90 = 41. Each line has its own seed.
            QString line = words(40 + (i * 7) % 90, 100 + i);
            // Turns one character near the start into two blanks, giving runs of blanks.
            line.replace(i % 5, 1, u"  "_s);
            // Cycles through the twelve punctuation marks as the line's last character.
            line.append(QString(u".,;:!?'\"()-/"_s[i % 12]));
            if (i % 9 == 0)
                line.append(u"   "_s);
            // Later rules override earlier ones: every 17th line becomes a 150-letter word, every
            // 23rd is emptied and every 29th becomes four blanks. i=0 meets all three rules and
            // ends as four blanks.
            if (i % 17 == 0)
                line = words(150, i, false);
            if (i % 23 == 0)
                line.clear();
            if (i % 29 == 0)
                line = u"    "_s;
            prose.append(line);
        }
        const QString plain = prose.join(u'\n');

        // Lines the layout must shape, among plain ones, and empty lines.
        const QStringList shaped = {
            u"tab\there"_s,
            u"e\u0301t\u00e9 with a combining accent"_s,
            u"Greek \u03b1\u03b2\u03b3"_s,
            u"Hebrew \u05e9\u05dc\u05d5\u05dd right to left"_s,
            u"Han \u6f22\u5b57"_s,
            u"soft\u00adhyphen"_s,
            u"\U0001F600 beyond the BMP"_s,
            u"\u2014 a dash past Latin-1"_s,
        };
        // Lines with i % 3 == 1 start with a shaped sample, and every 11th of the other lines is
        // empty. The rest hold accented Latin-1 text followed by random words.
        QStringList mixed;
        for (int i = 0; i < 240; ++i) {
            if (i % 3 == 1)
                mixed.append(shaped[i % shaped.size()] + u' ' + words(i % 70, i));
            else if (i % 11 == 0)
                mixed.append(QString());
            else
                mixed.append(u"Caf\u00e9 cr\u00e8me, \u00c5ngstr\u00f6m \u00bd \u00a9 "_s +
                             words(i % 60, i));
        }

        // Every line here carries a shaped sample, so no line may bypass the layout, which is why
        // this row's direct is false.
        QStringList allShaped;
        for (int i = 0; i < 200; ++i)
            allShaped.append(shaped[i % shaped.size()] + u' ' + words(i % 80, i));

        const QFont mono(u"DejaVu Sans Mono"_s, 10);
        QTest::newRow("prose, fixed width") << mono << plain << true;
        QTest::newRow("plain and shaped lines") << mono << mixed.join(u'\n') << true;
        QTest::newRow("every line shaped") << mono << allShaped.join(u'\n') << false;
        // The same plain prose in an underlined font must take the layout path throughout, as the
        // false in its row requires.
        QFont underlined = mono;
        underlined.setUnderline(true);
        QTest::newRow("an underlined font") << underlined << plain << false;
        // Every printable Latin-1 character, ten to a line, in a font so big that
        // all their pairs on one row would run past what a layout can place.
        QString latin1;
        // The loop ends because c reaches 0x100. DEL, the C1 controls and the soft hyphen are
        // skipped. A newline goes in once a line holds ten characters, bringing the size to a
        // multiple of 11.
        for (char16_t c = 0x20; c <= 0xff; ++c) {
            if (c < 0x7f || (c >= 0xa0 && c != 0xad))
                latin1.append(QChar(c));
            if (latin1.size() % 11 == 10)
                latin1.append(u'\n');
        }
        QTest::newRow("a big font") << QFont(u"DejaVu Sans Mono"_s, 72) << latin1 << true;
        // "AV", "To" and "Ty" are kerned in this font: none of its lines skip the layout.
        QTest::newRow("a font that kerns")
            << QFont(u"DejaVu Sans"_s, 12) << u"AVANT Today Tyre\n"_s.repeated(200) << false;
    }
    // Prints the same text twice, once with printText and once with printTextLaidOut, then
    // requires the same page count and identical glyph positions page by page.
    void everyGlyphWhereTheLayoutPutsIt()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(bool, direct);
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        const int pages = printing::printText(target.startJob(u"t"_s), text, font, Qt::black);
        const QString laidOutPdf = nextPdf();
        printing::PdfPrinter laidOutTarget(laidOutPdf);
        QCOMPARE(printing::detail::printTextLaidOut(laidOutTarget.startJob(u"t"_s), text, font,
                                                    Qt::black),
                 pages);
        QVERIFY(pages > 1);

        const QList<pdfprobe::PageText> printed = pdfprobe::pageText(pdf);
        const QList<pdfprobe::PageText> laidOut = pdfprobe::pageText(laidOutPdf);
        QCOMPARE(printed.size(), pages);
        QCOMPARE(laidOut.size(), pages);
        int objects = 0;
        int laidOutObjects = 0;
        for (int page = 0; page < pages; ++page) {
            QVERIFY(!laidOut[page].glyphs.isEmpty());
            // Glyphs are compared per page, so a line that lands on another page fails even if its
            // positions match.
            QCOMPARE(printed[page].glyphs, laidOut[page].glyphs);
            // The text objects are totalled to tell the two drawing paths apart in the final
            // check.
            objects += printed[page].textObjects;
            laidOutObjects += laidOut[page].textObjects;
        }
        // The layout draws line by line; plain lines go a page at a time.
        QCOMPARE(objects < laidOutObjects, direct);
    }

    void textInItsColourOnWhite_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::newRow("red") << QColor(Qt::red);
        QTest::newRow("blue") << QColor(Qt::blue);
        QTest::newRow("dark green") << QColor(0, 128, 0);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void textInItsColourOnWhite()
    {
        QFETCH(QColor, color);
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        // Six lines of sixteen bold M's leave plenty of solid ink to count.
        const QString text = QString(u"MMMMMMMMMMMMMMMM\n"_s).repeated(6);
        printing::printText(target.startJob(u"t"_s), text, QFont(u"DejaVu Sans"_s, 28, QFont::Bold),
                            color);

        const QImage page = pdfprobe::render(pdf, 1, 50);
        QVERIFY(!page.isNull());
        const pdfprobe::Ink ink = pdfprobe::inkOf(page, color);
        QVERIFY2(ink.solid > 500, qPrintable(u"%1 solid pixels"_s.arg(ink.solid)));
        QCOMPARE(ink.foreign, 0);
        // Printed from the page's very corner on, white everywhere else.
        QCOMPARE(page.pixel(page.width() - 1, page.height() - 1), qRgb(255, 255, 255));
        // The bounding box of all non-white pixels. Uniting a null QRect with a one-pixel rect
        // yields that pixel, so the first hit starts the box.
        const QRect inked = [&] {
            QRect box;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (page.pixel(x, y) != qRgb(255, 255, 255))
                        box |= QRect(x, y, 1, 1);
            return box;
        }();
        // Ink within a few pixels of the top-left corner shows that no margin was added; the top
        // limit is looser to leave room for space above the capitals.
        QVERIFY2(inked.left() < 5 && inked.top() < 10,
                 qPrintable(u"text starts at %1, %2"_s.arg(inked.left()).arg(inked.top())));
    }

    // A lone CR LF is a single break between two empty lines, and it must still give just one
    // blank page.
    void emptyTextPrintsOneBlankPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("one line break") << u"\r\n"_s;
    }
    void emptyTextPrintsOneBlankPage()
    {
        QFETCH(QString, text);
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        // Even with no text, the job produces one page.
        QCOMPARE(printing::printText(target.startJob(u"t"_s), text, testFont(), Qt::black), 1);
        QCOMPARE(pdfprobe::pages(pdf), 1);
        QCOMPARE(pdfprobe::inkOf(pdfprobe::render(pdf, 1, 30), Qt::black).inked, 0);
    }

    void landscapePagesAreWider()
    {
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        // The orientation is set before the job starts.
        target.printer().setPageOrientation(QPageLayout::Landscape);
        const QString line = words(3000, 5);
        printing::printText(target.startJob(u"t"_s), line, testFont(), Qt::black);
        const QSizeF size = pdfprobe::pageSize(pdf);
        QVERIFY(size.width() > size.height());
        // Rows on the first page: wider rows hold more characters, so the same text needs fewer
        // rows in landscape.
        const int landscapeRows = pdfprobe::pageLines(pdf).constFirst().size();

        const QString portraitPdf = nextPdf();
        printing::PdfPrinter portrait(portraitPdf);
        printing::printText(portrait.startJob(u"t"_s), line, testFont(), Qt::black);
        QVERIFY(landscapeRows < pdfprobe::pageLines(portraitPdf).constFirst().size());
    }

    void aMissingFontPrintsInAStandIn()
    {
        const QString pdf = nextPdf();
        printing::PdfPrinter target(pdf);
        // An unknown family must still print its text unchanged on a single page.
        QCOMPARE(printing::printText(target.startJob(u"t"_s), u"still printed"_s,
                                     QFont(u"No Such Font Anywhere 7"_s, 12), Qt::black),
                 1);
        QCOMPARE(pdfprobe::pageLines(pdf), QList<QStringList>({{u"still printed"_s}}));
    }

    void aDeviceThatCannotStartIsAnError()
    {
        // The output file's folder does not exist.
        printing::PdfPrinter target(m_dir.filePath(u"no such folder/job.pdf"_s));
        try {
            printing::printText(target.startJob(u"t"_s), u"text"_s, testFont(), Qt::black);
            QFAIL("no error");
        } catch (const platform::PlatformError& error) {
            QCOMPARE(error.message(), u"Unable to start the print job"_s);
        }
    }

    void aDeviceThatFailsMidJobIsAnError()
    {
        pdfprobe::FailingWriter writer(nextPdf(), 2);
        // The 1000 lines span many pages, so the writer's failure comes well before the text runs
        // out.
        const QString text = QString(u"line\n"_s).repeated(1000);
        try {
            printing::printText(writer, text, testFont(), Qt::black);
            QFAIL("no error");
        } catch (const platform::PlatformError& error) {
            QCOMPARE(error.message(), u"The printer failed on page 3"_s);
        }
    }

    // The printer lives for the whole run: a job that failed must not spoil the next.
    void aPrinterPrintsAgainAfterAFailedJob()
    {
        // newPage fails while failing is set, so the first page break throws; clearing the flag
        // lets the same object print normally.
        struct FlakyPrinter : QPrinter
        {
            bool failing = true;
            FlakyPrinter() : QPrinter(QPrinter::HighResolution) {}
            bool newPage() override { return !failing && QPrinter::newPage(); }
        };
        FlakyPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(nextPdf());
        // Two full pages plus one line need exactly three pages, so the failing job reaches a page
        // break.
        const QString text =
            QString(u"line\n"_s).repeated(2 * linesPerPage(printer, testFont()) + 1);
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError,
                                 printing::printText(printer, text, testFont(), Qt::black));
        // The failed job must have left the printer inactive, otherwise the next job could not
        // begin.
        QVERIFY(printer.printerState() != QPrinter::Active);

        printer.failing = false;
        const QString pdf = nextPdf();
        printer.setOutputFileName(pdf);
        // The title changes for the second job, and the PDF must carry the new one.
        printer.setDocName(u"again"_s);
        QCOMPARE(printing::printText(printer, text, testFont(), Qt::black), 3);
        QCOMPARE(pdfprobe::pages(pdf), 3);
        QCOMPARE(pdfprobe::title(pdf), u"again"_s);
        // The last line on the last page shows that nothing was lost at the page breaks.
        QCOMPARE(pdfprobe::pageLines(pdf).constLast().constLast(), u"line"_s);
    }

    void withNoPrinterTheSystemPrinterIsAnError()
    {
        // The check only means something on a machine without printers.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this machine has a printer");
        printing::SystemPrinter system;
        try {
            // The error comes from asking for the printer, not from constructing SystemPrinter.
            system.printer();
            QFAIL("no error");
        } catch (const platform::PlatformError& error) {
            QCOMPARE(error.message(), u"There is no default printer currently selected"_s);
        }
    }
};

NOTELOOM_TEST_MAIN(PrintJobTest)
#include "tst_printjob.moc"
