// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoveryStore.h"

#include "documents/Workspace.h"
#include "platform/AtomicFile.h"
#include "platform/BackgroundThread.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/PlatformError.h"
#include "platform/RichEdit.h"
#include "platform/SingleInstance.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace documents {

namespace {

constexpr int DefaultIdleMs = 2000;
constexpr int DefaultMaxWaitMs = 5000;
// A snapshot may cost this share of the time between two of the same
// document: 1/CostFactor of one core at most while typing goes on.
constexpr qint64 CostFactor = 30;
// Documents from this size on are copied into memory the worker prepared.
constexpr qsizetype WarmRoomThreshold = qsizetype(4) << 20;
const QByteArray Magic = QByteArrayLiteral("NOTELOOM RECOVERY 1\n");
const QByteArray TrailerTag = QByteArrayLiteral("\nEND ");
const QString Suffix = QStringLiteral(".snapshot");
const QString UnreadableFolder = QStringLiteral("unreadable");

QString documentCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 document") : QStringLiteral("%1 documents").arg(count);
}

QString tokenOf(const QString& fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    return dash > 0 ? fileName.left(dash) : QString();
}

QString stampText(const platform::FileStamp& s)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(int(s.exists))
        .arg(s.size)
        .arg(s.modifiedNs)
        .arg(s.device)
        .arg(s.inode);
}

bool parseStamp(QByteArrayView text, platform::FileStamp& stamp)
{
    const QList<QByteArray> parts = text.toByteArray().split(' ');
    if (parts.size() != 5)
        return false;
    bool ok[5] = {};
    stamp.exists = parts[0].toInt(&ok[0]) != 0;
    stamp.size = parts[1].toLongLong(&ok[1]);
    stamp.modifiedNs = parts[2].toLongLong(&ok[2]);
    stamp.device = parts[3].toULongLong(&ok[3]);
    stamp.inode = parts[4].toULongLong(&ok[4]);
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
}

// Writes the text in the format a save would use; false when Windows-1252
// cannot hold it (the caller then writes the UTF-8 as it stands).
bool writeEncoded(platform::AtomicFileWriter& writer, QByteArrayView utf8,
                  const platform::TextFormat& format, qint64& written)
{
    const QByteArrayView bom = platform::byteOrderMark(format);
    writer.write(bom);
    written = bom.size();
    return platform::encodeTextInPieces(utf8, format, [&](QByteArrayView piece) {
        writer.write(piece);
        written += piece.size();
    });
}

void writeSnapshotFile(const QString& file, const QByteArray& header, QByteArrayView utf8,
                       const platform::TextFormat& format)
{
    using platform::AtomicFileWriter;
    qint64 written = 0;
    {
        AtomicFileWriter writer(file, AtomicFileWriter::NewFile::Private);
        writer.write(header);
        if (writeEncoded(writer, utf8, format, written)) {
            writer.write(recoveryTrailer(written));
            writer.commit();
            return;
        }
    }
    AtomicFileWriter writer(file, AtomicFileWriter::NewFile::Private);
    writer.write(header);
    writer.write(utf8);
    writer.write(recoveryTrailer(utf8.size()));
    writer.commit();
}

} // namespace

QByteArray recoveryHeader(const RecoverySnapshot& snapshot)
{
    QByteArray header = Magic;
    header += "path " + snapshot.path.toUtf8().toPercentEncoding() + '\n';
    header += "untitled " + QByteArray::number(snapshot.untitled) + '\n';
    header += "order " + QByteArray::number(snapshot.order) + '\n';
    header += "caret " + QByteArray::number(snapshot.caret) + '\n';
    header += "written " + snapshot.written.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    header += "stamp " + stampText(snapshot.stamp).toLatin1() + '\n';
    header += '\n';
    return header;
}

QString recoverySnapshotName(const QString& token, int serial)
{
    return QStringLiteral("%1-%2").arg(token).arg(serial) + Suffix;
}

QString recoveryLockName(const QString& token)
{
    return QStringLiteral("RECOVERY.") + token;
}

QByteArray recoveryTrailer(qint64 textBytes)
{
    return TrailerTag + QByteArray::number(textBytes) + '\n';
}

std::optional<RecoverySnapshot> readRecoverySnapshot(const QString& file, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // The platform's reader refuses what is too big to hold, with a reason,
    // instead of running out of memory on a damaged or foreign file.
    QByteArray bytes;
    try {
        bytes = platform::readFileBytes(file);
    } catch (const platform::PlatformError& error) {
        return fail(error.message());
    }
    if (!bytes.startsWith(Magic))
        return fail(QStringLiteral("not a snapshot"));
    const qsizetype headerEnd = bytes.indexOf("\n\n", Magic.size() - 1);
    const qsizetype trailer = bytes.lastIndexOf(TrailerTag);
    if (headerEnd < 0 || trailer < headerEnd + 1 || !bytes.endsWith('\n'))
        return fail(QStringLiteral("incomplete"));
    const qsizetype textStart = headerEnd + 2;
    bool ok = false;
    const qint64 length = bytes.mid(trailer + TrailerTag.size()).chopped(1).toLongLong(&ok);
    if (!ok || textStart + length != trailer)
        return fail(QStringLiteral("incomplete"));

    RecoverySnapshot snapshot;
    QHash<QByteArray, QByteArray> fields;
    const QList<QByteArray> lines = bytes.mid(Magic.size(), headerEnd - Magic.size()).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            fields.insert(line.left(space), line.mid(space + 1));
        else if (!line.isEmpty())
            fields.insert(line, QByteArray());
    }
    const QByteArrayList required = {"path", "untitled", "order", "caret", "written", "stamp"};
    for (const QByteArray& key : required)
        if (!fields.contains(key))
            return fail(QStringLiteral("no %1").arg(QLatin1StringView(key)));
    bool numbers[3] = {};
    snapshot.path = QString::fromUtf8(QByteArray::fromPercentEncoding(fields.value("path")));
    snapshot.untitled = fields.value("untitled").toInt(&numbers[0]);
    snapshot.order = fields.value("order").toInt(&numbers[1]);
    snapshot.caret = fields.value("caret").toLongLong(&numbers[2]);
    snapshot.written =
        QDateTime::fromString(QString::fromLatin1(fields.value("written")), Qt::ISODateWithMs);
    if (!std::all_of(std::begin(numbers), std::end(numbers), [](bool b) { return b; }) ||
        !snapshot.written.isValid() || !parseStamp(fields.value("stamp"), snapshot.stamp))
        return fail(QStringLiteral("damaged header"));
    // The text in place: no second copy of a big document.
    bytes.truncate(trailer);
    bytes.remove(0, textStart);
    snapshot.text = std::move(bytes);
    return snapshot;
}

void writeRecoverySnapshot(const QString& file, const RecoverySnapshot& snapshot)
{
    const QByteArray bytes =
        recoveryHeader(snapshot) + snapshot.text + recoveryTrailer(snapshot.text.size());
    platform::writeFileAtomically(file, bytes, platform::AtomicFileWriter::NewFile::Private);
}

// ---------------------------------------------------------------- worker

// One thread that runs jobs in the order given: a document's removal never
// overtakes its last write.
class RecoveryStore::Worker
{
public:
    Worker() : m_thread([this] { run(); }) {}
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    void run()
    {
        // The window's thread comes first: on a busy machine the preparing,
        // encoding and writing of a big document must not take the core it
        // types on.
        platform::makeCurrentThreadBackground();
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                // Stopping still finishes every job queued: a normal end
                // removes the snapshots.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_busy = true;
            }
            job();
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    bool m_busy = false;
    std::thread m_thread;
};

// ---------------------------------------------------------------- store

QString RecoveryStore::defaultFolder()
{
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: the copies belong to this machine and need not roam.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Noteloom/recovery");
#else
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/noteloom/recovery");
#endif
}

QString RecoveryStore::restoreQuestion(const QStringList& documents)
{
    // The question, then the documents it is about, a line each.
    constexpr qsizetype Listed = 10;
    QString question = QStringLiteral("Noteloom was not closed properly. Restore the unsaved text "
                                      "of %1?")
                           .arg(documentCount(documents.size()));
    question += QStringLiteral("\n\n") + documents.mid(0, Listed).join(QLatin1Char('\n'));
    if (documents.size() > Listed)
        question += QStringLiteral("\n(and %1 more)").arg(documents.size() - Listed);
    question += QStringLiteral("\n\nNo discards the kept text for good.");
    return question;
}

QString RecoveryStore::unreadableNotice(int count, const QString& folder)
{
    return QStringLiteral("The unsaved text of %1 could not be read back. It is kept in %2.")
        .arg(documentCount(count))
        .arg(folder);
}

RecoveryStore::RecoveryStore(Workspace& workspace, const QString& folder, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_folder(folder), m_idle(new QTimer(this)),
      m_deadline(new QTimer(this)), m_maxWaitMs(DefaultMaxWaitMs)
{
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const quint64 random = QRandomGenerator::system()->generate64();
    m_token = QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
    m_lock = std::make_unique<platform::NamedLock>(recoveryLockName(m_token));
    m_worker = std::make_unique<Worker>();

    m_idle->setSingleShot(true);
    m_idle->setInterval(DefaultIdleMs);
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(DefaultMaxWaitMs);
    connect(m_idle, &QTimer::timeout, this, [this] { flush(false); });
    connect(m_deadline, &QTimer::timeout, this, [this] { flush(false); });

    for (platform::RichEdit* editor : m_workspace.editors())
        track(editor);
    connect(&m_workspace, &Workspace::editorAdded, this, &RecoveryStore::track);
}

RecoveryStore::~RecoveryStore()
{
    for (Entry& entry : m_entries)
        removeFile(entry);
    m_worker.reset();
    if (m_lock) {
        m_lock->release();
        try {
            QFile::remove(platform::privateRuntimeDir() + QLatin1Char('/') +
                          recoveryLockName(m_token));
        } catch (const platform::PlatformError&) {
        }
    }
}

void RecoveryStore::setDelays(int idleMs, int maxWaitMs)
{
    m_idle->setInterval(idleMs);
    m_deadline->setInterval(maxWaitMs);
    m_maxWaitMs = maxWaitMs;
}

void RecoveryStore::track(platform::RichEdit* editor)
{
    if (m_entries.contains(editor))
        return;
    Entry& entry = m_entries[editor];
    entry.file = m_folder + QLatin1Char('/') + recoverySnapshotName(m_token, ++m_serial);
    // The view reports changes as it updates, styling included, and a hidden
    // tab does not update: the view's reports count when the text's edit mark
    // moved, keys and clicks (which move the caret, kept too) always.
    connect(editor, &platform::RichEdit::contentChanged, this, [this, editor] {
        const auto found = m_entries.find(editor);
        if (found != m_entries.end() && found->mark != editor->editMark())
            edited(editor);
    });
    const auto mayHaveChanged = [this, editor] { edited(editor); };
    connect(editor, &platform::RichEdit::keyUp, this, mayHaveChanged);
    connect(editor, &platform::RichEdit::mouseDown, this, mayHaveChanged);
    connect(editor, &platform::RichEdit::modificationChanged, this, [this, editor](bool modified) {
        if (modified)
            edited(editor);
        else
            saved(editor);
    });
    connect(editor, &QObject::destroyed, this, [this, editor] { forget(editor); });
    if (editor->isModified())
        edited(editor);
}

void RecoveryStore::edited(platform::RichEdit* editor)
{
    // Every keystroke comes here: nothing but flags and timers.
    const auto found = m_entries.find(editor);
    if (found == m_entries.end() || !editor->isModified())
        return;
    found->dirty = true;
    found->mark = editor->editMark();
    m_idle->start();
    if (!m_deadline->isActive())
        m_deadline->start();
}

void RecoveryStore::saved(platform::RichEdit* editor)
{
    const auto found = m_entries.find(editor);
    if (found == m_entries.end())
        return;
    found->dirty = false;
    removeFile(*found);
}

void RecoveryStore::discard(platform::RichEdit* editor)
{
    saved(editor);
}

void RecoveryStore::forget(platform::RichEdit* editor)
{
    const auto found = m_entries.find(editor);
    if (found == m_entries.end())
        return;
    removeFile(*found);
    m_entries.erase(found);
}

void RecoveryStore::removeFile(Entry& entry)
{
    if (!entry.onDisk && !entry.inFlight)
        return;
    entry.onDisk = false;
    // A snapshot on its way must not write the file again.
    ++entry.epoch;
    const QString file = entry.file;
    m_worker->post([file] { QFile::remove(file); });
}

void RecoveryStore::flush(bool force)
{
    m_idle->stop();
    m_deadline->stop();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 retry = -1;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry& entry = it.value();
        if (!entry.dirty)
            continue;
        // One write per document at a time, so at most one copy of its text
        // waits for the disk.
        if (entry.inFlight)
            continue; // written() looks again
        if (!force && now < entry.notBefore) {
            const qint64 wait = entry.notBefore - now;
            retry = retry < 0 ? wait : std::min(retry, wait);
            continue;
        }
        snapshot(it.key(), entry);
    }
    if (retry >= 0)
        m_deadline->start(int(std::min<qint64>(retry, m_maxWaitMs * 10)));
}

void RecoveryStore::snapshot(platform::RichEdit* editor, Entry& entry)
{
    entry.dirty = false;
    entry.inFlight = true;
    entry.onDisk = true;
    const qsizetype length = editor->textBytesLength();
    if (length < WarmRoomThreshold) {
        copyAndWrite(editor, entry, QByteArray(), 0);
        return;
    }
    // Fresh memory is slow to fill the first time (every page faults): the
    // worker prepares it, so the window's thread only copies.
    const qsizetype size = length + length / 64 + (1 << 16);
    const int epoch = entry.epoch;
    m_worker->post([this, editor, size, epoch] {
        QElapsedTimer preparing;
        preparing.start();
        auto room = std::make_shared<QByteArray>();
        try {
            *room = QByteArray(size, '\0');
        } catch (const std::bad_alloc&) {
            // The copy then takes memory of its own, or fails there.
        }
        const qint64 roomMs = preparing.elapsed();
        QMetaObject::invokeMethod(
            this,
            [this, editor, room, roomMs, epoch] {
                roomReady(editor, std::move(*room), roomMs, epoch);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryStore::roomReady(platform::RichEdit* editor, QByteArray room, qint64 roomMs, int epoch)
{
    const auto found = m_entries.find(editor);
    if (found == m_entries.end())
        return;
    if (found->epoch != epoch) {
        // Saved or given up meanwhile: nothing to keep of this one.
        found->inFlight = false;
        if (found->dirty && !m_deadline->isActive())
            m_deadline->start();
        return;
    }
    copyAndWrite(editor, *found, std::move(room), roomMs);
}

void RecoveryStore::copyAndWrite(platform::RichEdit* editor, Entry& entry, QByteArray room,
                                 qint64 roomMs)
{
    QElapsedTimer copying;
    copying.start();
    RecoverySnapshot snapshot;
    const int index = int(m_workspace.editors().indexOf(editor));
    if (index >= 0) {
        snapshot.path = m_workspace.document(index).path;
        if (snapshot.path.isEmpty())
            snapshot.untitled = m_workspace.document(index).untitledNumber;
    }
    snapshot.order = index;
    snapshot.caret = editor->selStart() + editor->selLength();
    snapshot.written = QDateTime::currentDateTimeUtc();
    if (m_stampSource)
        snapshot.stamp = m_stampSource(editor);
    const QByteArray header = recoveryHeader(snapshot);
    QByteArray utf8;
    try {
        utf8 = editor->textBytes(std::move(room));
    } catch (const std::bad_alloc&) {
        // No memory for a copy now: the document stays to be kept, later.
        entry.inFlight = false;
        entry.dirty = true;
        qWarning("Noteloom: no memory to keep a recovery snapshot now");
        if (!m_deadline->isActive())
            m_deadline->start();
        return;
    }
    const platform::TextFormat format = editor->textFormat();
    const qint64 copyMs = roomMs + copying.elapsed();

    const QString file = entry.file;
    m_worker->post([this, editor, file, header, utf8, format, copyMs] {
        QElapsedTimer writing;
        writing.start();
        QString reason;
        try {
            writeSnapshotFile(file, header, utf8, format);
        } catch (const platform::PlatformError& error) {
            reason = error.message();
        } catch (const std::exception& error) {
            // Nothing may leave the worker thread: that would end the program.
            reason = QString::fromLocal8Bit(error.what());
        }
        const qint64 cost = copyMs + writing.elapsed();
        // The store outlives its worker: this arrives, or is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, editor, file, cost, reason] { written(editor, file, cost, reason); },
            Qt::QueuedConnection);
    });
}

void RecoveryStore::written(platform::RichEdit* editor, const QString& file, qint64 costMs,
                            const QString& reason)
{
    const auto found = m_entries.find(editor);
    if (found != m_entries.end() && found->file == file) {
        found->inFlight = false;
        // A failed write (a full disk) is tried again, after the usual wait.
        if (!reason.isEmpty())
            found->dirty = true;
        found->notBefore = QDateTime::currentMSecsSinceEpoch() + costMs * CostFactor;
        if (found->dirty && !m_deadline->isActive())
            m_deadline->start();
    }
    if (!reason.isEmpty())
        qWarning("Noteloom: a recovery snapshot could not be written: %s", qPrintable(reason));
    Q_EMIT snapshotWritten(file, reason);
}

void RecoveryStore::snapshotNow()
{
    // The worker's answers (memory ready, write done) arrive as events: take
    // them at once. A big document needs two rounds, a write under way one more.
    for (int round = 0; round < 4; ++round) {
        flush(true);
        waitForWrites();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void RecoveryStore::waitForWrites()
{
    m_worker->wait();
}

QStringList RecoveryStore::orphanedSnapshots() const
{
    QStringList orphaned;
    QHash<QString, bool> ended;
    const QStringList names =
        QDir(m_folder).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString token = tokenOf(name);
        if (token.isEmpty() || token == m_token)
            continue;
        if (!ended.contains(token)) {
            const platform::NamedLock probe(recoveryLockName(token));
            ended.insert(token, !probe.alreadyExisted());
        }
        if (ended.value(token))
            orphaned.append(m_folder + QLatin1Char('/') + name);
    }
    return orphaned;
}

void RecoveryStore::offerRestore(platform::Dialogs& dialogs, QWidget* dialogParent)
{
    const QStringList files = orphanedSnapshots();
    if (files.isEmpty())
        return;
    struct Found
    {
        QString file;
        RecoverySnapshot snapshot;
    };
    std::vector<Found> readable;
    QStringList unreadable;
    for (const QString& file : files) {
        QString reason;
        if (std::optional<RecoverySnapshot> snapshot = readRecoverySnapshot(file, &reason))
            readable.push_back({file, std::move(*snapshot)});
        else
            unreadable.append(file);
    }
    // Each ended process's tabs together, in their order.
    std::stable_sort(readable.begin(), readable.end(), [](const Found& a, const Found& b) {
        const QString ta = tokenOf(QFileInfo(a.file).fileName());
        const QString tb = tokenOf(QFileInfo(b.file).fileName());
        return ta != tb ? ta < tb : a.snapshot.order < b.snapshot.order;
    });

    if (!unreadable.isEmpty()) {
        const QString aside = m_folder + QLatin1Char('/') + UnreadableFolder;
        QDir().mkpath(aside);
        for (const QString& file : unreadable)
            QFile::rename(file, aside + QLatin1Char('/') + QFileInfo(file).fileName());
        dialogs.messageBox(dialogParent, unreadableNotice(int(unreadable.size()), aside),
                           platform::applicationTitle(), platform::Dialogs::Buttons::Ok,
                           platform::Dialogs::Icon::Warning);
    }
    if (readable.empty())
        return;

    // The empty tab a start makes gives way to the restored documents, and an
    // untitled one comes back under the number the question names: its own,
    // unless a tab that stays (or another restored one) already has it.
    const int startupTab = m_workspace.count() == 1 && m_workspace.isBlank(0) ? 0 : -1;
    QSet<int> taken;
    int highest = m_workspace.untitledCount();
    for (int i = 0; i < m_workspace.count(); ++i) {
        if (i != startupTab && m_workspace.document(i).path.isEmpty())
            taken.insert(m_workspace.document(i).untitledNumber);
    }
    for (const Found& found : readable)
        highest = std::max(highest, found.snapshot.untitled);
    for (Found& found : readable) {
        if (!found.snapshot.path.isEmpty())
            continue;
        int& number = found.snapshot.untitled;
        if (number <= 0 || taken.contains(number))
            number = ++highest;
        taken.insert(number);
    }

    QStringList names;
    for (const Found& found : readable)
        names.append(found.snapshot.path.isEmpty()
                         ? QStringLiteral("Untitled%1").arg(found.snapshot.untitled)
                         : QDir::toNativeSeparators(found.snapshot.path));
    const bool restore =
        dialogs.messageBox(dialogParent, restoreQuestion(names), platform::applicationTitle(),
                           platform::Dialogs::Buttons::YesNo,
                           platform::Dialogs::Icon::Question) == platform::Dialogs::Answer::Yes;
    if (restore) {
        for (const Found& found : readable) {
            platform::RichEdit* editor = m_workspace.AddRecoveredTab(
                found.snapshot.path, found.snapshot.text, found.snapshot.untitled);
            editor->select(found.snapshot.caret, 0);
            if (!found.snapshot.path.isEmpty())
                Q_EMIT recovered(editor, found.snapshot.path, found.snapshot.stamp);
        }
        if (startupTab >= 0)
            m_workspace.removeBlankTab(startupTab);
        // Kept in this process's own snapshots before the old ones go.
        snapshotNow();
    }
    for (const Found& found : readable)
        QFile::remove(found.file);
    // The ended processes' locks are not needed any more.
    QSet<QString> tokens;
    for (const QString& file : files)
        tokens.insert(tokenOf(QFileInfo(file).fileName()));
    try {
        const QString runtime = platform::privateRuntimeDir();
        for (const QString& token : tokens)
            QFile::remove(runtime + QLatin1Char('/') + recoveryLockName(token));
    } catch (const platform::PlatformError&) {
    }
}

} // namespace documents
