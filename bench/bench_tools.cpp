// SPDX-License-Identifier: GPL-3.0-or-later
// Each text tool on a big document against the floor: one plain copy of the
// text in memory. Usage: bench_tools FILE [runs]  (make FILE with gen_bigfile.py)
#include "platform/RichEdit.h"
#include "platform/TextFile.h"
#include "tools/EmailCleanup.h"
#include "tools/LinesOfCode.h"
#include "tools/WebReady.h"
#include "tools/WordCount.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs work the given number of times and returns the shortest time in milliseconds. result keeps
// the value from the last run, and the caller prints it so the work's output is used. For example,
// runs of 12.4, 11.9 and 13.0 ms return 11.9.
double bestOf(int runs, const std::function<qint64()>& work, qint64* result)
{
    // Starts above any real timing, so the first run always becomes the best.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        *result = work();
        // Dividing nsecsElapsed by 1e6 turns nanoseconds into fractional milliseconds, so short
        // runs do not round to zero.
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // With no platform chosen, the offscreen one lets QApplication, which RichEdit needs, start
    // without a display; a value the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tools FILE [runs]\n");
        return 2;
    }
    // Without a runs argument the count is 3. Zero, a negative number or non-numeric text (atoi
    // gives 0) all become 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString text =
        QString::fromUtf8(platform::readTextFileToUtf8(QString::fromLocal8Bit(argv[1])));
    std::printf("%lld characters, best of %d runs\n\n", static_cast<long long>(text.size()), runs);
    std::printf("%-28s %10s %8s %s\n", "work", "ms", "x copy", "result");

    qint64 result = 0;
    const double floor = bestOf(
        runs,
        [&] {
            // The floor is a deep copy of the text's characters: the least work a tool that reads
            // the whole text must do.
            QString copy(text.constData(), text.size());
            return copy.size();
        },
        &result);
    std::printf("%-28s %10.0f %8.2f %lld\n", "copy (the floor)", floor, 1.0,
                static_cast<long long>(result));

    const struct
    {
        const char* name;
        std::function<qint64()> work;
    } tools[] = {
        {"e-mail cleanup", [&] { return tools::emailCleanup(text).size(); }},
        {"word count, 5 characters", [&] { return tools::wordCountFiveLetters(text); }},
        {"word count, each word", [&] { return tools::wordCountEachWord(text); }},
        {"lines of code", [&] { return tools::linesOfCode(text); }},
        {"web-ready code", [&] { return tools::webReadyCode(text, QStringLiteral("\n")).size(); }},
    };
    for (const auto& tool : tools) {
        const double ms = bestOf(runs, tool.work, &result);
        // ms / floor is the cost in copies: 120 ms against a 10 ms floor prints 12.00.
        std::printf("%-28s %10.0f %8.2f %lld\n", tool.name, ms, ms / floor,
                    static_cast<long long>(result));
    }

    // The rewriting tools as their commands run them in an editor: reading the
    // text out and putting the result back, against the whole-text replacement
    // through text() and setSelText() they used before.
    std::printf("\nin an editor, with the text read out and put back\n");
    const QString path = QString::fromLocal8Bit(argv[1]);
    platform::RichEdit editor;
    const struct
    {
        const char* name;
        std::function<QString(const QString&)> tool;
    } rewrites[] = {
        {"e-mail cleanup", [](const QString& t) { return tools::emailCleanup(t); }},
        {"web-ready code",
         [](const QString& t) { return tools::webReadyCode(t, QStringLiteral("\n")); }},
    };
    for (const auto& rewrite : rewrites) {
        for (const bool exact : {false, true}) {
            double best = 1e30;
            for (int i = 0; i < runs; ++i) {
                // Reloading before each run makes every timing start from the file's text rather
                // than from the previous run's rewritten result.
                editor.loadFromFile(path);
                QElapsedTimer timer;
                timer.start();
                // exact false times the whole-text path first and exact true the byte-exact path
                // second, so each rewrite prints two rows.
                if (exact) {
                    editor.setByteExactText(rewrite.tool(editor.byteExactText()));
                } else {
                    editor.selectAll();
                    editor.setSelText(rewrite.tool(editor.text()));
                }
                best = std::min(best, timer.nsecsElapsed() / 1e6);
            }
            std::printf("%-28s %10.0f %8.2f %s\n", rewrite.name, best, best / floor,
                        exact ? "byte-exact stretch" : "whole text (before)");
        }
    }
    return 0;
}
