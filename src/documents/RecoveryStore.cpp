// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoveryStore.h"

#include "documents/Document.h"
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
    : QObject(parent), m_workspace(&workspace), m_folder(folder),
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

    for (int i = 0; i < workspace.count(); ++i)
        track(workspace.document(i).editor);
    connect(&workspace, &Workspace::editorAdded, this, &RecoveryStore::track);
}

RecoveryStore::~RecoveryStore()
{
    // Whatever this process kept goes, whether or not its documents still
    // exist: a normal end leaves the folder empty.
    m_writer->wait();
    m_folder.removeOwnSnapshots();
}

void RecoveryStore::setDelays(int idleMs, int maxWaitMs)
{
    m_idle->setInterval(idleMs);
    m_deadline->setInterval(maxWaitMs);
    m_maxWaitMs = maxWaitMs;
}

int RecoveryStore::indexOf(const platform::RichEdit* editor) const
{
    for (int i = 0; m_workspace && i < m_workspace->count(); ++i) {
        if (m_workspace->document(i).editor == editor)
            return i;
    }
    return -1;
}

int RecoveryStore::indexOfJob(quint64 job) const
{
    const int serial = serialOf(job);
    for (int i = 0; m_workspace && i < m_workspace->count(); ++i) {
        if (m_workspace->document(i).recovery.serial == serial)
            return i;
    }
    return -1;
}

void RecoveryStore::track(platform::RichEdit* editor)
{
    const int index = indexOf(editor);
    if (index < 0 || m_workspace->document(index).recovery.serial != 0)
        return;
    RecoverySlot& slot = m_workspace->document(index).recovery;
    slot.serial = ++m_serial;
    slot.file = m_folder.snapshotFile(slot.serial);
    // The view reports changes as it updates, styling included, and a hidden
    // tab does not update: the view's reports count when the text's edit mark
    // moved, keys and clicks (which move the caret, kept too) always.
    connect(editor, &platform::RichEdit::contentChanged, this, [this, editor] {
        const int at = indexOf(editor);
        if (at >= 0 && m_workspace->document(at).recovery.mark != editor->editMark())
            edited(m_workspace->document(at));
    });
    const auto mayHaveChanged = [this, editor] {
        const int at = indexOf(editor);
        if (at >= 0)
            edited(m_workspace->document(at));
    };
    connect(editor, &platform::RichEdit::keyUp, this, mayHaveChanged);
    connect(editor, &platform::RichEdit::mouseDown, this, mayHaveChanged);
    connect(editor, &platform::RichEdit::modificationChanged, this,
            [this, editor, mayHaveChanged](bool modified) {
                if (modified)
                    mayHaveChanged();
                else
                    saved(editor);
            });
    // The record has gone with its tab by now: the file goes too, after any
    // write of it already queued.
    connect(editor, &QObject::destroyed, this,
            [this, file = slot.file] { m_writer->remove(file); });
    if (editor->isModified())
        edited(m_workspace->document(index));
}

void RecoveryStore::edited(Document& document)
{
    // Every keystroke comes here: nothing but flags and timers.
    if (!document.editor->isModified())
        return;
    document.recovery.dirty = true;
    document.recovery.mark = document.editor->editMark();
    m_idle->start();
    if (!m_deadline->isActive())
        m_deadline->start();
}

void RecoveryStore::saved(platform::RichEdit* editor)
{
    const int index = indexOf(editor);
    if (index < 0)
        return;
    RecoverySlot& slot = m_workspace->document(index).recovery;
    slot.dirty = false;
    removeFile(slot);
}

void RecoveryStore::discard(platform::RichEdit* editor)
{
    saved(editor);
}

void RecoveryStore::removeFile(RecoverySlot& slot)
{
    if (!slot.onDisk && !slot.inFlight)
        return;
    slot.onDisk = false;
    // A snapshot on its way must not write the file again.
    ++slot.epoch;
    m_writer->remove(slot.file);
}

void RecoveryStore::retryLater()
{
    if (!m_deadline->isActive())
        m_deadline->start();
}

void RecoveryStore::startSnapshots()
{
    flush(true);
}

void RecoveryStore::flush(bool force)
{
    m_idle->stop();
    m_deadline->stop();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 retry = -1;
    for (int i = 0; m_workspace && i < m_workspace->count(); ++i) {
        const RecoverySlot& slot = m_workspace->document(i).recovery;
        if (!slot.dirty)
            continue;
        // One write per document at a time, so at most one copy of its text
        // waits for the disk.
        if (slot.inFlight)
            continue; // written() looks again
        if (!force && now < slot.notBefore) {
            const qint64 wait = slot.notBefore - now;
            retry = retry < 0 ? wait : std::min(retry, wait);
            continue;
        }
        snapshot(i);
    }
    if (retry >= 0)
        m_deadline->start(int(std::min<qint64>(retry, m_maxWaitMs * 10)));
}

void RecoveryStore::snapshot(int index)
{
    Document& document = m_workspace->document(index);
    RecoverySlot& slot = document.recovery;
    slot.dirty = false;
    slot.inFlight = true;
    slot.onDisk = true;
    const qsizetype length = document.editor->textBytesLength();
    if (length < WarmRoomThreshold) {
        copyAndWrite(index, QByteArray(), 0);
        return;
    }
    // Fresh memory is slow to fill the first time (every page faults): the
    // writer prepares it, so the window's thread only copies.
    m_writer->prepareRoom(jobOf(slot.serial, slot.epoch), length + length / 64 + (1 << 16));
}

void RecoveryStore::roomReady(quint64 job, const RecoveryWriter::Room& room, qint64 roomMs)
{
    const int index = indexOfJob(job);
    if (index < 0)
        return;
    RecoverySlot& slot = m_workspace->document(index).recovery;
    if (slot.epoch != epochOf(job)) {
        // Saved or given up meanwhile: nothing to keep of this one.
        slot.inFlight = false;
        if (slot.dirty)
            retryLater();
        return;
    }
    copyAndWrite(index, std::move(*room), roomMs);
}

void RecoveryStore::copyAndWrite(int index, QByteArray room, qint64 roomMs)
{
    QElapsedTimer copying;
    copying.start();
    const Document& document = m_workspace->document(index);
    platform::RichEdit* editor = document.editor;
    RecoverySlot& slot = m_workspace->document(index).recovery;
    RecoveryHeader header;
    header.path = document.path;
    if (header.path.isEmpty())
        header.untitled = document.untitledNumber;
    header.order = index;
    header.caret = editor->selStart() + editor->selLength();
    header.written = QDateTime::currentDateTimeUtc();
    header.stamp = document.diskStamp;
    QByteArray utf8;
    try {
        utf8 = editor->textBytes(std::move(room));
    } catch (const std::bad_alloc&) {
        // No memory for a copy now: the document stays to be kept, later.
        slot.inFlight = false;
        slot.dirty = true;
        qWarning("Noteloom: no memory to keep a recovery snapshot now");
        retryLater();
        return;
    }
    m_writer->write(jobOf(slot.serial, slot.epoch), slot.file, header, std::move(utf8),
                    editor->textFormat(), roomMs + copying.elapsed());
}

void RecoveryStore::written(quint64 job, const QString& file, qint64 costMs, const QString& reason)
{
    const int index = indexOfJob(job);
    if (index >= 0) {
        RecoverySlot& slot = m_workspace->document(index).recovery;
        slot.inFlight = false;
        // A failed write (a full disk) is tried again, after the usual wait.
        if (!reason.isEmpty())
            slot.dirty = true;
        slot.notBefore = QDateTime::currentMSecsSinceEpoch() + costMs * CostFactor;
        if (slot.dirty)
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
        startSnapshots();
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
    RecoveryOffer(*m_workspace, m_folder).offer(dialogs, dialogParent, [this] { snapshotNow(); });
}

} // namespace documents
