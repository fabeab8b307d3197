// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoveryStore.h"

#include "documents/RecoveryOffer.h"
#include "documents/Workspace.h"
#include "platform/RichEdit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <new>

namespace documents {

namespace {

constexpr int DefaultIdleMs = 2000;
constexpr int DefaultMaxWaitMs = 5000;
// A snapshot may cost this share of the time between two of the same
// document: 1/CostFactor of one core at most while typing goes on.
constexpr qint64 CostFactor = 30;
// Documents from this size on are copied into memory the writer prepared.
constexpr qsizetype WarmRoomThreshold = qsizetype(4) << 20;

// A job names the document (its serial) and the removals it had seen (its
// epoch), so an answer for a closed document or a dropped snapshot finds nothing.
quint64 jobOf(int serial, int epoch)
{
    return (quint64(quint32(serial)) << 32) | quint32(epoch);
}

int serialOf(quint64 job)
{
    return int(quint32(job >> 32));
}

int epochOf(quint64 job)
{
    return int(quint32(job));
}

} // namespace

RecoveryStore::RecoveryStore(Workspace& workspace, const QString& folder, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_folder(folder),
      m_writer(std::make_unique<RecoveryWriter>()), m_idle(new QTimer(this)),
      m_deadline(new QTimer(this)), m_maxWaitMs(DefaultMaxWaitMs)
{
    m_folder.claim();
    connect(m_writer.get(), &RecoveryWriter::roomReady, this, &RecoveryStore::roomReady);
    connect(m_writer.get(), &RecoveryWriter::written, this, &RecoveryStore::written);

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
    entry.serial = ++m_serial;
    entry.file = m_folder.snapshotFile(entry.serial);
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
    m_writer->remove(entry.file);
}

RecoveryStore::Entry* RecoveryStore::entryOf(quint64 job, platform::RichEdit** editor)
{
    const int serial = serialOf(job);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->serial == serial) {
            *editor = it.key();
            return &it.value();
        }
    }
    return nullptr;
}

void RecoveryStore::retryLater()
{
    if (!m_deadline->isActive())
        m_deadline->start();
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
    // writer prepares it, so the window's thread only copies.
    m_writer->prepareRoom(jobOf(entry.serial, entry.epoch), length + length / 64 + (1 << 16));
}

void RecoveryStore::roomReady(quint64 job, const RecoveryWriter::Room& room, qint64 roomMs)
{
    platform::RichEdit* editor = nullptr;
    Entry* entry = entryOf(job, &editor);
    if (!entry)
        return;
    if (entry->epoch != epochOf(job)) {
        // Saved or given up meanwhile: nothing to keep of this one.
        entry->inFlight = false;
        if (entry->dirty)
            retryLater();
        return;
    }
    copyAndWrite(editor, *entry, std::move(*room), roomMs);
}

void RecoveryStore::copyAndWrite(platform::RichEdit* editor, Entry& entry, QByteArray room,
                                 qint64 roomMs)
{
    QElapsedTimer copying;
    copying.start();
    RecoveryHeader header;
    const int index = int(m_workspace.editors().indexOf(editor));
    if (index >= 0) {
        header.path = m_workspace.document(index).path;
        if (header.path.isEmpty())
            header.untitled = m_workspace.document(index).untitledNumber;
    }
    header.order = index;
    header.caret = editor->selStart() + editor->selLength();
    header.written = QDateTime::currentDateTimeUtc();
    if (m_stampSource)
        header.stamp = m_stampSource(editor);
    QByteArray utf8;
    try {
        utf8 = editor->textBytes(std::move(room));
    } catch (const std::bad_alloc&) {
        // No memory for a copy now: the document stays to be kept, later.
        entry.inFlight = false;
        entry.dirty = true;
        qWarning("Noteloom: no memory to keep a recovery snapshot now");
        retryLater();
        return;
    }
    m_writer->write(jobOf(entry.serial, entry.epoch), entry.file, header, std::move(utf8),
                    editor->textFormat(), roomMs + copying.elapsed());
}

void RecoveryStore::written(quint64 job, const QString& file, qint64 costMs, const QString& reason)
{
    platform::RichEdit* editor = nullptr;
    if (Entry* entry = entryOf(job, &editor)) {
        entry->inFlight = false;
        // A failed write (a full disk) is tried again, after the usual wait.
        if (!reason.isEmpty())
            entry->dirty = true;
        entry->notBefore = QDateTime::currentMSecsSinceEpoch() + costMs * CostFactor;
        if (entry->dirty)
            retryLater();
    }
    if (!reason.isEmpty())
        qWarning("Noteloom: a recovery snapshot could not be written: %s", qPrintable(reason));
    Q_EMIT snapshotWritten(file, reason);
}

void RecoveryStore::snapshotNow()
{
    // The writer's answers (memory ready, write done) arrive as events: take
    // them at once. A big document needs two rounds, a write under way one more.
    for (int round = 0; round < 4; ++round) {
        flush(true);
        waitForWrites();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void RecoveryStore::waitForWrites()
{
    m_writer->wait();
}

void RecoveryStore::offerRestore(platform::Dialogs& dialogs, QWidget* dialogParent)
{
    RecoveryOffer(m_workspace, m_folder)
        .offer(
            dialogs, dialogParent,
            [this](platform::RichEdit* editor, const RecoverySnapshot& snapshot) {
                if (!snapshot.path.isEmpty())
                    Q_EMIT recovered(editor, snapshot.path, snapshot.stamp);
            },
            [this] { snapshotNow(); });
}

} // namespace documents
