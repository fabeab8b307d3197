// SPDX-License-Identifier: GPL-3.0-or-later
// What the recovery store costs on a huge document: keystroke latency with the
// store on and off, the event-loop stall a snapshot causes (the copy of the
// text taken in the window's thread), the worker's write, and the memory a
// snapshot holds while it is written.
//
//   bench_recovery on|off FILE [KEYS]
//
// The file is loaded into a tab of a shown 800x600 workspace; the caret goes
// to the middle; KEYS characters (default 300) are typed 20 ms apart, each
// timed from sending its events until the events it caused are processed.
// With the store on, the first snapshot is due 300 ms after typing starts.

#include "documents/RecoveryStore.h"
#include "documents/Workspace.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "ProcessFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::statusMiB;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_recovery on|off FILE [KEYS]\n");
        return 2;
    }
    const bool on = args.at(1) == QLatin1String("on");
    const int keys = args.size() > 3 ? args.at(3).toInt() : 300;
    QTemporaryDir state;

    QTabWidget pages;
    pages.resize(800, 600);
    pages.show();
    documents::Workspace workspace(&pages, [] {
        documents::EditorDefaults defaults;
        defaults.wordWrap = false;
        defaults.textColor = Qt::black;
        defaults.background = Qt::white;
        return defaults;
    });
    std::unique_ptr<documents::RecoveryStore> store;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, qint64>> writes; // when written, ms since start
    if (on) {
        store = std::make_unique<documents::RecoveryStore>(workspace, state.path());
        store->setDelays(300, 300);
        QObject::connect(store.get(), &documents::RecoveryStore::snapshotWritten, &app,
                         [&](const QString&, const QString& reason) {
                             if (!reason.isEmpty())
                                 std::printf("write failed: %s\n", qPrintable(reason));
                             writes.push_back({clock.elapsed(), 0});
                         });
    }
    platform::RichEdit* editor = workspace.AddEditorTab(args.at(2));
    editor->select(editor->textLength() / 2, 0);
    QApplication::processEvents();
    const double baseRss = statusMiB("VmRSS");

    // The window thread's part of a snapshot, timed alone: into fresh memory,
    // and into memory prepared beforehand, as the store does for big documents.
    std::vector<double> copies;
    std::vector<double> warmCopies;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray bytes = editor->textBytes();
        copies.push_back(double(t.nsecsElapsed()) / 1e6);
        QByteArray room(editor->textBytesLength() + 4096, '\0');
        t.restart();
        const QByteArray warm = editor->textBytes(std::move(room));
        warmCopies.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    qint64 typingStart = 0;
    // Event-loop gaps and memory while typing goes on.
    double maxGap = 0;
    double peakRss = baseRss;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    qint64 maxGapAt = 0;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
        if (gap > maxGap)
            maxGapAt = clock.elapsed();
        maxGap = std::max(maxGap, gap);
        sinceTick.restart();
        peakRss = std::max(peakRss, statusMiB("VmRSS"));
    });
    tick.start(1);

    std::vector<double> latencies;
    QWidget* target = editor->view();
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, &app, [&] {
        if (int(latencies.size()) >= keys) {
            typing.stop();
            QTimer::singleShot(on ? 3000 : 0, &app, &QCoreApplication::quit);
            return;
        }
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
        latencies.push_back(double(t.nsecsElapsed()) / 1e6);
    });
    typingStart = clock.elapsed();
    typing.start(20);
    QApplication::exec();
    if (store)
        store->waitForWrites();

    std::printf("store %s, %lld bytes, %d keys\n", on ? "on" : "off",
                static_cast<long long>(QFile(args.at(2)).size()), int(latencies.size()));
    std::printf("keystroke ms: median %.3f  p99 %.3f  max %.3f\n", percentile(latencies, 0.5),
                percentile(latencies, 0.99), *std::max_element(latencies.begin(), latencies.end()));
    std::printf("longest event-loop gap while typing: %.1f ms, ending %.2f s after typing began\n",
                maxGap, double(maxGapAt - typingStart) / 1000.0);
    std::printf("copy of the text in the window's thread: fresh memory %.1f ms, prepared %.1f ms "
                "(medians)\n",
                percentile(copies, 0.5), percentile(warmCopies, 0.5));
    std::printf("RSS: %.0f MiB before typing, peak %.0f MiB (+%.0f)\n", baseRss, peakRss,
                peakRss - baseRss);
    for (const auto& [when, unused] : writes)
        std::printf("snapshot written at %.2f s after typing began\n",
                    double(when - typingStart) / 1000.0);
    return 0;
}
