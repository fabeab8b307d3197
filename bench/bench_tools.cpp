// SPDX-License-Identifier: GPL-3.0-or-later
// Each text tool on a big document against the floor: one plain copy of the
// text in memory. Usage: bench_tools FILE [runs]  (make FILE with gen_bigfile.py)
#include "platform/TextFile.h"
#include "tools/EmailCleanup.h"
#include "tools/LinesOfCode.h"
#include "tools/WebReady.h"
#include "tools/WordCount.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double bestOf(int runs, const std::function<qint64()>& work, qint64* result)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        *result = work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tools FILE [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString text =
        QString::fromUtf8(platform::readTextFileToUtf8(QString::fromLocal8Bit(argv[1])));
    std::printf("%lld characters, best of %d runs\n\n", static_cast<long long>(text.size()), runs);
    std::printf("%-28s %10s %8s %s\n", "work", "ms", "x copy", "result");

    qint64 result = 0;
    const double floor = bestOf(
        runs,
        [&] {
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
        std::printf("%-28s %10.0f %8.2f %lld\n", tool.name, ms, ms / floor,
                    static_cast<long long>(result));
    }
    return 0;
}
