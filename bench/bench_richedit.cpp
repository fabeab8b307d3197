// SPDX-License-Identifier: GPL-3.0-or-later
// What a huge document costs in a shown RichEdit: load time, memory, event-loop
// stalls while the component wraps in the background, caret and typing at the
// end, Go To Line while wrapping is pending, and the floor of reading alone.
//
//   bench_richedit [--runs N] [--cases floor,off,on,goto,close,replace,replacea11y,a11y,window]
//   FILE...
//
// Every measurement runs in a fresh child process (the same program with
// --child), so that peak memory (VmHWM) belongs to that case alone; the parent
// prints one table per file (medians when --runs > 1).

#include "app/mainform2.h"
#include "documents/Workspace.h"
#include "editing/gotoform.h"
#include "platform/Dialogs.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "platform/TextFile.h"
#include "ProcessFigures.h"
#include "settings/Settings.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

using bench::cpuSeconds;
using bench::statusMiB;

using Figures = std::map<QString, double>;

class CountingSink final : public platform::Utf8Sink
{
public:
    qsizetype bytes = 0;
    void reserve(qsizetype) override {}
    void append(const char*, qsizetype length) override { bytes += length; }
    void clear() override { bytes = 0; }
};

void emitFigure(const char* key, double value)
{
    std::printf("%s=%.6f\n", key, value);
    std::fflush(stdout);
}

void sendKey(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------- child cases

int childFloor(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    CountingSink counting;
    platform::readTextFile(path, counting);
    emitFigure("floor_count_s", double(timer.nsecsElapsed()) * 1e-9);
    emitFigure("floor_count_hwm", statusMiB("VmHWM"));
    timer.restart();
    platform::ByteArraySink bytes;
    platform::readTextFile(path, bytes);
    emitFigure("floor_bytes_s", double(timer.nsecsElapsed()) * 1e-9);
    emitFigure("floor_bytes_hwm", statusMiB("VmHWM"));
    return 0;
}

// Loads the file the way a new tab does (load, then the word-wrap setting),
// shows the editor at 800x600 and returns once the first paint has finished:
// from then on it takes keys.
platform::RichEdit* loadAndShow(const QString& path, bool wrap)
{
    QElapsedTimer timer;
    timer.start();
    auto* edit = new platform::RichEdit;
    edit->resize(800, 600);
    edit->loadFromFile(path);
    emitFigure("load_file_s", double(timer.nsecsElapsed()) * 1e-9);
    edit->setWordWrap(wrap);
    bool painted = false;
    QObject::connect(edit->view(), &QsciScintillaBase::SCN_PAINTED, edit,
                     [&painted] { painted = true; });
    edit->show();
    edit->activateWindow();
    edit->setFocus();
    while (!painted)
        QCoreApplication::processEvents();
    QObject::disconnect(edit->view(), &QsciScintillaBase::SCN_PAINTED, edit, nullptr);
    emitFigure("load_shown_s", double(timer.nsecsElapsed()) * 1e-9);
    emitFigure("load_rss", statusMiB("VmRSS"));
    emitFigure("load_hwm", statusMiB("VmHWM"));
    return edit;
}

// Runs the event loop with a 1 ms timer until the component has gone idle.
// Idle means: over the last 500 ms, no 100 ms window used more than 30% of a
// CPU and the number of display lines did not change. While the component
// wraps it takes the whole CPU (its idle work is a 0 ms timer), so the end of
// the last busy window is when wrapping ended. The longest gap between two
// ticks is the longest time a key press would have waited.
void measureBackground(platform::RichEdit* edit)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    qint64 last = 0;
    qint64 maxGap = 0;
    int stalls50 = 0;
    int stalls100 = 0;
    qint64 windowStart = 0;
    double windowCpu = cpuStart;
    qint64 lastBusy = 0;
    double cpuAtLastBusy = cpuStart;
    int lines = edit->displayLineCount();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 gap = now - last;
        last = now;
        maxGap = std::max(maxGap, gap);
        stalls50 += gap > 50'000'000 ? 1 : 0;
        stalls100 += gap > 100'000'000 ? 1 : 0;
        if (now - windowStart < 100'000'000)
            return;
        const double cpu = cpuSeconds();
        const int nowLines = edit->displayLineCount();
        if ((cpu - windowCpu) / (double(now - windowStart) * 1e-9) > 0.3 || nowLines != lines) {
            lastBusy = now;
            cpuAtLastBusy = cpu;
        }
        lines = nowLines;
        windowStart = now;
        windowCpu = cpu;
        if (now - lastBusy > 500'000'000 || now > 1200'000'000'000LL)
            loop.quit();
    });
    tick.start();
    loop.exec();
    emitFigure("bg_wall_s", double(lastBusy) * 1e-9);
    emitFigure("bg_cpu_s", cpuAtLastBusy - cpuStart);
    emitFigure("bg_max_stall_ms", double(maxGap) * 1e-6);
    emitFigure("bg_stalls_50", stalls50);
    emitFigure("bg_stalls_100", stalls100);
    emitFigure("display_lines", edit->displayLineCount());
    emitFigure("bg_hwm", statusMiB("VmHWM"));
}

// Adds up the area of the paint events of a widget, to tell a repaint of the
// changed line from a repaint of the whole view.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    double pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

// The number of caret moves and of typed characters (more for profiling).
int keyRepeats()
{
    const int n = qEnvironmentVariableIntValue("BENCH_KEY_REPEATS");
    return n > 0 ? n : 21;
}

void measureEditingAtEnd(platform::RichEdit* edit)
{
    QWidget* view = edit->view();
    QElapsedTimer timer;
    timer.start();
    edit->view()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();
    emitFigure("ctrl_end_ms", double(timer.nsecsElapsed()) * 1e-6);

    // An even number of moves, so the caret is back at the end for typing.
    std::vector<double> moves;
    for (int i = 0; i < 2 * ((keyRepeats() + 1) / 2); ++i) {
        timer.restart();
        sendKey(view, i % 2 ? Qt::Key_Right : Qt::Key_Left);
        QCoreApplication::processEvents();
        moves.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    emitFigure("caret_ms", median(moves));
    emitFigure("caret_max_ms", *std::max_element(moves.begin(), moves.end()));

    // Each key timed until the events it caused, its repaint included, are done.
    const auto typeKeys = [&] {
        std::vector<double> typed;
        for (int i = 0; i < keyRepeats(); ++i) {
            timer.restart();
            sendKey(view, Qt::Key_X, QStringLiteral("x"));
            QCoreApplication::processEvents();
            typed.push_back(double(timer.nsecsElapsed()) * 1e-6);
        }
        return typed;
    };
    PaintedArea painted(edit->view()->viewport());
    std::vector<double> typed = typeKeys();
    emitFigure("type_ms", median(typed));
    emitFigure("type_paint_share",
               painted.pixels / double(keyRepeats()) /
                   double(edit->view()->viewport()->width() * edit->view()->viewport()->height()));
    emitFigure("type_max_ms", *std::max_element(typed.begin(), typed.end()));

    // The same once the last line is longer than the view is wide.
    for (int i = 0; i < 150; ++i)
        sendKey(view, Qt::Key_Y, QStringLiteral("y"));
    QCoreApplication::processEvents();
    emitFigure("type_long_ms", median(typeKeys()));

    // In the middle of the document (of its one line, for a single-line file):
    // everything after the caret moves on every key.
    edit->select(edit->textLength() / 2, 0);
    QCoreApplication::processEvents();
    typed = typeKeys();
    emitFigure("type_middle_ms", median(typed));
    emitFigure("type_middle_max_ms", *std::max_element(typed.begin(), typed.end()));
}

// Only loadFromFile into a hidden editor: for profiling the load alone.
int childLoadOnly(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    platform::RichEdit edit;
    edit.loadFromFile(path);
    emitFigure("load_file_s", double(timer.nsecsElapsed()) * 1e-9);
    emitFigure("load_hwm", statusMiB("VmHWM"));
    return 0;
}

int childLoad(const QString& path, bool wrap)
{
    platform::RichEdit* edit = loadAndShow(path, wrap);
    measureBackground(edit);
    measureEditingAtEnd(edit);
    emitFigure("end_rss", statusMiB("VmRSS"));
    emitFigure("end_hwm", statusMiB("VmHWM"));
    delete edit;
    return 0;
}

// Go To Line far down right after loading, while wrapping is still pending.
int childGoto(const QString& path)
{
    platform::RichEdit* edit = loadAndShow(path, true);
    const auto lines =
        static_cast<int>(edit->view()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    const int target = std::max(0, lines - 10);
    QElapsedTimer timer;
    timer.start();
    const qsizetype index = edit->lineIndex(target);
    emitFigure("goto_ms", double(timer.nsecsElapsed()) * 1e-6);
    timer.restart();
    const qsizetype again = edit->lineIndex(target);
    emitFigure("goto_again_ms", double(timer.nsecsElapsed()) * 1e-6);
    emitFigure("goto_index", double(index));
    if (index != again)
        std::fprintf(stderr, "lineIndex(%d) changed: %lld then %lld\n", target,
                     static_cast<long long>(index), static_cast<long long>(again));
    emitFigure("goto_hwm", statusMiB("VmHWM"));
    delete edit;
    return 0;
}

// What a screen reader's queries cost near the end of the document: the
// word, sentence and line at an offset 100 characters before the end, and
// the word before it, each answered through the editor's accessible text.
int childAccessible(const QString& path)
{
    platform::RichEdit* edit = loadAndShow(path, true);
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(edit->view())->textInterface();
    const int offset = std::max(0, text->characterCount() - 100);
    const struct
    {
        const char* key;
        QAccessible::TextBoundaryType boundary;
        bool before;
    } queries[] = {{"a11y_line_ms", QAccessible::LineBoundary, false},
                   {"a11y_word_ms", QAccessible::WordBoundary, false},
                   {"a11y_sentence_ms", QAccessible::SentenceBoundary, false},
                   {"a11y_word_before_ms", QAccessible::WordBoundary, true}};
    for (const auto& query : queries) {
        int start = 0;
        int end = 0;
        QElapsedTimer timer;
        timer.start();
        if (query.before)
            text->textBeforeOffset(offset, query.boundary, &start, &end);
        else
            text->textAtOffset(offset, query.boundary, &start, &end);
        emitFigure(query.key, double(timer.nsecsElapsed()) * 1e-6);
    }
    delete edit;
    return 0;
}

// Memory given back: five editors with the file, Replace All in each, all
// closed, twice over; the resident size after each round (as a user would see
// it) and the peak.
int childClose(const QString& path)
{
    for (int round = 1; round <= 2; ++round) {
        std::vector<platform::RichEdit*> edits;
        for (int i = 0; i < 5; ++i) {
            auto* edit = new platform::RichEdit;
            edit->loadFromFile(path);
            edit->replaceAll(QStringLiteral("the"), QStringLiteral("THE"), 0, true, false);
            edits.push_back(edit);
        }
        emitFigure(round == 1 ? "close_open_rss1" : "close_open_rss2", statusMiB("VmRSS"));
        for (platform::RichEdit* edit : edits)
            delete edit;
        QCoreApplication::processEvents();
        emitFigure(round == 1 ? "close_rss1" : "close_rss2", statusMiB("VmRSS"));
    }
    emitFigure("close_hwm", statusMiB("VmHWM"));
    return 0;
}

// Replace All in a shown editor with word wrap on (as a tab is by default),
// once the background wrapping is done: "the" with "THE", case ignored, five
// times (the text stays the same size, so every run has the same hits). Each
// run is timed for the call alone and until the event loop is idle again
// (repaint and rewrapping included), wall and CPU. The case "replacea11y"
// takes the editor's accessibility events (and drops them), as when a screen
// reader listens.
int childReplace(const QString& path, bool accessible)
{
    if (accessible)
        platform::setAccessibilitySink([](QAccessibleEvent*) {});
    platform::RichEdit* edit = loadAndShow(path, true);
    measureBackground(edit);
    std::vector<double> call;
    std::vector<double> callCpu;
    std::vector<double> idle;
    std::vector<double> idleCpu;
    qsizetype hits = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        hits = edit->replaceAll(QStringLiteral("the"), QStringLiteral("THE"), 0, false, false);
        call.push_back(double(timer.nsecsElapsed()) * 1e-6);
        callCpu.push_back((cpuSeconds() - cpu) * 1e3);
        // Idle: no 0 ms work left (the component's idle wrapping is a 0 ms
        // timer, so it keeps the loop busy until it has finished).
        while (
            QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
        }
        QCoreApplication::processEvents();
        idle.push_back(double(timer.nsecsElapsed()) * 1e-6);
        idleCpu.push_back((cpuSeconds() - cpu) * 1e3);
    }
    emitFigure("replace_hits", double(hits));
    emitFigure("replace_call_ms", median(call));
    emitFigure("replace_call_cpu_ms", median(callCpu));
    emitFigure("replace_idle_ms", median(idle));
    emitFigure("replace_idle_cpu_ms", median(idleCpu));
    emitFigure("replace_hwm", statusMiB("VmHWM"));
    delete edit;
    return 0;
}

// CPU seconds of all the process's threads so far, from /proc/self/task/*/schedstat
// (nanoseconds, unlike the 10 ms ticks of /proc/self/stat).
double procCpuSeconds()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() * 1e-9;
    }
    return total;
}

// The program's own window (main window, status bar, caret panel and all) with
// the file, as a user opens it: keys and Go To cost what they cost the user.
// Keys: CPU per key from /proc, the key's events and repaint included, with
// word wrap off and on, at the end and in the middle of the document. Go To:
// through the Go To window, right after opening (to a display line 10 from the
// end of what is wrapped by then) and once background wrapping is done (10 from
// the end, the middle, and past the last line).
int childWindow(const QString& path)
{
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toLocal8Bit());
    platform::QtDialogs dialogs;
    settings::SettingsFile settings;
    app::TfrmMain window(dialogs, settings, QStringList{path});
    window.resize(800, 600);
    window.show();
    platform::RichEdit* edit = window.workspace().activeEditor();
    bool painted = false;
    QObject::connect(edit->view(), &QsciScintillaBase::SCN_PAINTED, edit,
                     [&painted] { painted = true; });
    while (!painted)
        QCoreApplication::processEvents();
    QObject::disconnect(edit->view(), &QsciScintillaBase::SCN_PAINTED, edit, nullptr);
    // BENCH_PERF_CTL=FIFO: "perf record --control fifo:FIFO -D -1" records the keys and Go To
    // alone.
    QFile perfControl(qEnvironmentVariable("BENCH_PERF_CTL"));
    if (!perfControl.fileName().isEmpty() && !perfControl.open(QIODevice::WriteOnly))
        std::fprintf(stderr, "cannot open %s\n", qPrintable(perfControl.fileName()));
    const auto perf = [&](const char* command) {
        if (perfControl.isOpen()) {
            perfControl.write(command);
            perfControl.flush();
        }
    };
    auto* gotoLine = window.frmGoto().findChild<QLineEdit*>();
    const auto goTo = [&](const char* key, int displayLine) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = procCpuSeconds();
        perf("enable\n");
        gotoLine->setText(QString::number(displayLine + 1));
        window.frmGoto().btnGoClick();
        QCoreApplication::processEvents();
        perf("disable\n");
        emitFigure(key, double(timer.nsecsElapsed()) * 1e-6);
        emitFigure(QByteArray(QByteArray(key) + "_cpu").constData(),
                   (procCpuSeconds() - cpu) * 1e3);
    };
    edit->setWordWrap(true);
    goTo("win_goto_fresh_ms", std::max(0, edit->displayLineCount() - 10));
    measureBackground(edit);
    goTo("win_goto_end_ms", std::max(0, edit->displayLineCount() - 10));
    goTo("win_goto_middle_ms", edit->displayLineCount() / 2);
    goTo("win_goto_past_end_ms", 1999999999);

    QWidget* view = edit->view();
    // CPU per key: all of them over the count (the per-thread figures in
    // /proc move at scheduler ticks, so one key alone would read 0 or a tick).
    const auto keys = [&](int key, const QString& text) {
        perf("enable\n");
        const double before = procCpuSeconds();
        for (int i = 0; i < keyRepeats(); ++i) {
            sendKey(view, key, text);
            QCoreApplication::processEvents();
        }
        const double perKey = (procCpuSeconds() - before) * 1e3 / keyRepeats();
        perf("disable\n");
        return perKey;
    };
    for (const bool wrap : {false, true}) {
        edit->setWordWrap(wrap);
        measureBackground(edit);
        const QByteArray mode = wrap ? "win_wrap_" : "win_nowrap_";
        edit->view()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        emitFigure(QByteArray(mode + "type_end_cpu_ms").constData(),
                   keys(Qt::Key_X, QStringLiteral("x")));
        emitFigure(QByteArray(mode + "left_end_cpu_ms").constData(), keys(Qt::Key_Left, QString()));
        edit->select(edit->textLength() / 2, 0);
        QCoreApplication::processEvents();
        emitFigure(QByteArray(mode + "type_middle_cpu_ms").constData(),
                   keys(Qt::Key_X, QStringLiteral("x")));
        emitFigure(QByteArray(mode + "backspace_middle_cpu_ms").constData(),
                   keys(Qt::Key_Backspace, QString()));
    }
    emitFigure("win_hwm", statusMiB("VmHWM"));
    // Nothing to save: the text is left as it was loaded.
    edit->setModified(false);
    return 0;
}

// ---------------------------------------------------------------- parent

Figures runChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child")} + arguments);
    child.waitForFinished(-1);
    Figures figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            figures[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        std::fprintf(stderr, "child %s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
    return figures;
}

Figures medianOf(const std::vector<Figures>& runs)
{
    Figures result;
    if (runs.empty())
        return result;
    for (const auto& [key, value] : runs.front()) {
        Q_UNUSED(value);
        std::vector<double> values;
        for (const Figures& run : runs)
            if (auto it = run.find(key); it != run.end())
                values.push_back(it->second);
        result[key] = median(values);
    }
    return result;
}

QString cell(const Figures& figures, const char* key, int decimals)
{
    const auto it = figures.find(QString::fromLatin1(key));
    return it == figures.end() ? QStringLiteral("-") : QString::number(it->second, 'f', decimals);
}

void printRow(const char* label, const QString& off, const QString& on)
{
    std::printf("  %-50s %12s %12s\n", label, qPrintable(off), qPrintable(on));
}

void printTable(const QString& path, const Figures& floor, const Figures& off, const Figures& on,
                const Figures& go, const Figures& close, const Figures& replace,
                const Figures& replaceA11y, const Figures& a11y)
{
    const QFileInfo info(path);
    std::printf("\n%s (%.1f MB)\n", qPrintable(info.fileName()), double(info.size()) / 1e6);
    printRow("", QStringLiteral("wrap off"), QStringLiteral("wrap on"));
    printRow("load until shown and editable (s)", cell(off, "load_shown_s", 3),
             cell(on, "load_shown_s", 3));
    printRow("  of which loadFromFile (s)", cell(off, "load_file_s", 3),
             cell(on, "load_file_s", 3));
    printRow("RSS after load (MiB)", cell(off, "load_rss", 0), cell(on, "load_rss", 0));
    printRow("peak memory after load, VmHWM (MiB)", cell(off, "load_hwm", 0),
             cell(on, "load_hwm", 0));
    printRow("background work after showing: wall (s)", cell(off, "bg_wall_s", 2),
             cell(on, "bg_wall_s", 2));
    printRow("background work after showing: CPU (s)", cell(off, "bg_cpu_s", 2),
             cell(on, "bg_cpu_s", 2));
    printRow("longest event-loop stall meanwhile (ms)", cell(off, "bg_max_stall_ms", 1),
             cell(on, "bg_max_stall_ms", 1));
    printRow("stalls over 50 ms / over 100 ms",
             cell(off, "bg_stalls_50", 0) + QLatin1Char('/') + cell(off, "bg_stalls_100", 0),
             cell(on, "bg_stalls_50", 0) + QLatin1Char('/') + cell(on, "bg_stalls_100", 0));
    printRow("peak memory after background work (MiB)", cell(off, "bg_hwm", 0),
             cell(on, "bg_hwm", 0));
    printRow("display lines", cell(off, "display_lines", 0), cell(on, "display_lines", 0));
    printRow("caret to the end, SCI_DOCUMENTEND (ms)", cell(off, "ctrl_end_ms", 3),
             cell(on, "ctrl_end_ms", 3));
    printRow("caret move at the end, median (ms)", cell(off, "caret_ms", 3),
             cell(on, "caret_ms", 3));
    printRow("caret move at the end, max (ms)", cell(off, "caret_max_ms", 3),
             cell(on, "caret_max_ms", 3));
    printRow("typed character at the end, median (ms)", cell(off, "type_ms", 3),
             cell(on, "type_ms", 3));
    printRow("typed character at the end, max (ms)", cell(off, "type_max_ms", 3),
             cell(on, "type_max_ms", 3));
    printRow("typed character, end of a 200-character line (ms)", cell(off, "type_long_ms", 3),
             cell(on, "type_long_ms", 3));
    printRow("typed character in the middle, median (ms)", cell(off, "type_middle_ms", 3),
             cell(on, "type_middle_ms", 3));
    printRow("typed character in the middle, max (ms)", cell(off, "type_middle_max_ms", 3),
             cell(on, "type_middle_max_ms", 3));
    printRow("  view repainted per typed character (share)", cell(off, "type_paint_share", 2),
             cell(on, "type_paint_share", 2));
    printRow("peak memory at the end (MiB)", cell(off, "end_hwm", 0), cell(on, "end_hwm", 0));
    printRow("lineIndex(last lines) right after load (ms)", QStringLiteral("-"),
             cell(go, "goto_ms", 1));
    printRow("  the same call again (ms)", QStringLiteral("-"), cell(go, "goto_again_ms", 3));
    printRow("5 editors, Replace All each: RSS open / closed, round 1 (MiB)",
             cell(close, "close_open_rss1", 0) + QLatin1Char('/') + cell(close, "close_rss1", 0),
             QString());
    printRow("  the same, round 2 (MiB)",
             cell(close, "close_open_rss2", 0) + QLatin1Char('/') + cell(close, "close_rss2", 0),
             QString());
    printRow("Replace All \"the\", wrap on: hits", QString(), cell(replace, "replace_hits", 0));
    printRow("  the call, wall / CPU (ms)", QString(),
             cell(replace, "replace_call_ms", 1) + QLatin1Char('/') +
                 cell(replace, "replace_call_cpu_ms", 1));
    printRow("  until idle, wall / CPU (ms)", QString(),
             cell(replace, "replace_idle_ms", 1) + QLatin1Char('/') +
                 cell(replace, "replace_idle_cpu_ms", 1));
    printRow("  events taken: the call / until idle (ms)", QString(),
             cell(replaceA11y, "replace_call_ms", 1) + QLatin1Char('/') +
                 cell(replaceA11y, "replace_idle_ms", 1));
    printRow("screen reader near the end: line / word (ms)", QString(),
             cell(a11y, "a11y_line_ms", 3) + QLatin1Char('/') + cell(a11y, "a11y_word_ms", 3));
    printRow("  sentence / word before (ms)", QString(),
             cell(a11y, "a11y_sentence_ms", 3) + QLatin1Char('/') +
                 cell(a11y, "a11y_word_before_ms", 3));
    printRow("floor: readTextFile, counting sink (s)", cell(floor, "floor_count_s", 3), QString());
    printRow("floor: readTextFile, ByteArraySink (s)", cell(floor, "floor_bytes_s", 3), QString());
    printRow("floor: peak memory with ByteArraySink (MiB)", cell(floor, "floor_bytes_hwm", 0),
             QString());
    std::fflush(stdout);
}

int parentMain(const QStringList& arguments)
{
    int runs = 1;
    QStringList cases{QStringLiteral("floor"), QStringLiteral("off"), QStringLiteral("on"),
                      QStringLiteral("goto")};
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--cases") && i + 1 < arguments.size())
            cases = arguments[++i].split(QLatin1Char(','));
        else
            files << arguments[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_richedit [--runs N] [--cases "
                             "floor,off,on,goto,close,replace,replacea11y,a11y,window] "
                             "FILE...\n");
        return 2;
    }
    for (const QString& file : files) {
        std::map<QString, std::vector<Figures>> results;
        for (int run = 0; run < runs; ++run)
            for (const QString& c : cases) {
                std::fprintf(stderr, "%s: %s, run %d\n", qPrintable(file), qPrintable(c), run + 1);
                results[c].push_back(runChild(QStringList{c, file}));
            }
        printTable(
            file, medianOf(results[QStringLiteral("floor")]),
            medianOf(results[QStringLiteral("off")]), medianOf(results[QStringLiteral("on")]),
            medianOf(results[QStringLiteral("goto")]), medianOf(results[QStringLiteral("close")]),
            medianOf(results[QStringLiteral("replace")]),
            medianOf(results[QStringLiteral("replacea11y")]),
            medianOf(results[QStringLiteral("a11y")]));
        // The program's window: every figure as it came.
        for (const auto& [key, value] : medianOf(results[QStringLiteral("window")]))
            std::printf("%-44s %12.3f\n", qPrintable(key), value);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        // BENCH_UNSTYLED_FROM=BYTES: plain text from that size on without style bytes.
        if (const qsizetype from = qEnvironmentVariableIntValue("BENCH_UNSTYLED_FROM"); from > 0)
            platform::RichEdit::setUnstyledFrom(from);
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (mode == QLatin1String("floor"))
            return childFloor(path);
        if (mode == QLatin1String("goto"))
            return childGoto(path);
        if (mode == QLatin1String("a11y"))
            return childAccessible(path);
        if (mode == QLatin1String("window"))
            return childWindow(path);
        if (mode == QLatin1String("loadonly"))
            return childLoadOnly(path);
        if (mode == QLatin1String("close"))
            return childClose(path);
        if (mode.startsWith(QLatin1String("replace")))
            return childReplace(path, mode == QLatin1String("replacea11y"));
        return childLoad(path, mode == QLatin1String("on"));
    }
    QCoreApplication app(argc, argv);
    return parentMain(QCoreApplication::arguments().mid(1));
}
