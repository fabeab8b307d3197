// SPDX-License-Identifier: GPL-3.0-or-later
// What printing a text costs: printText into a PDF file (Qt's PDF engine, as a
// print job on Linux goes to the printer), with the CPU seconds, the pages and
// the longest time between two pages (how long the window would wait).
//
//   bench_print [--laid-out] FILE [OUT.pdf]
//
// --laid-out sends every line through Qt's text layout, as printing did before
// plain lines went to the page straight from a table of glyphs.

#include "platform/RichEdit.h"
#include "platform/TextFile.h"
#include "printing/PrintJob.h"
#include "printing/PrintTarget.h"
#include "ProcessFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using bench::cpuSeconds;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool laidOut = args.removeAll(QStringLiteral("--laid-out")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_print [--laid-out] FILE [OUT.pdf]\n");
        return 2;
    }
    // The program always has an editor, and the editor sets up the allocator
    // for big blocks; so does this.
    const platform::RichEdit editor;
    platform::ByteArraySink sink;
    platform::readTextFile(args[1], sink);
    const QString text = QString::fromUtf8(sink.bytes);
    printing::PdfPrinter target(args.size() > 2 ? args[2] : QStringLiteral("/tmp/bench_print.pdf"));

    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    qint64 lastPage = 0;
    qint64 longestPage = 0;
    const auto pageDone = [&](int) {
        const qint64 now = clock.nsecsElapsed();
        longestPage = std::max(longestPage, now - lastPage);
        lastPage = now;
        return true;
    };
    QPagedPaintDevice& device = target.startJob(QStringLiteral("bench"));
    const QFont font(QStringLiteral("Courier New"), 10);
    const int pages =
        laidOut ? printing::detail::printTextLaidOut(device, text, font, Qt::black, pageDone)
                : printing::printText(device, text, font, Qt::black, pageDone);
    std::printf("pages=%d\nwall_s=%.3f\ncpu_s=%.3f\nlongest_page_ms=%.1f\n", pages,
                double(clock.nsecsElapsed()) * 1e-9, cpuSeconds() - cpu,
                double(longestPage) * 1e-6);
    return 0;
}
