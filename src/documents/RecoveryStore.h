// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/RecoveryFolder.h"
#include "documents/RecoveryWriter.h"
#include "platform/FileStamp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace platform {
class Dialogs;
class RichEdit;
} // namespace platform

namespace documents {

class Workspace;
struct Document;
struct RecoverySlot;

// Keeps the unsaved text of every modified document in a folder of its own, so
// a crash, a kill or a power cut loses at most the last few seconds of typing.
// A document's snapshot is written a little after typing pauses, and at most a
// few seconds apart while it goes on, on the writer's thread from a copy of the
// text (for a big document the gap between writes grows with their cost, so they
// take a few per cent of one core at most). A document saved, closed or
// destroyed at Exit has its snapshot removed; so a normal end leaves the folder
// empty, and what a start finds there belongs to a process that ended without it.
// The file format is RecoverySnapshot's, the folder's layout RecoveryFolder's and
// the start-up question RecoveryOffer's: this class tracks and schedules.
class RecoveryStore : public QObject
{
    Q_OBJECT
public:
    static QString defaultFolder() { return RecoveryFolder::defaultPath(); }

    // folder is created with mode 0700 when missing.
    RecoveryStore(Workspace& workspace, const QString& folder, QObject* parent = nullptr);
    // Finishes the writes under way and removes this process's snapshots.
    ~RecoveryStore() override;

    const QString& folder() const { return m_folder.path(); }
    // A snapshot waits idleMs after the last edit, and no more than maxWaitMs
    // after the first unsaved one while edits go on.
    void setDelays(int idleMs, int maxWaitMs);
    // The user does not want editor's changes: its snapshot goes, until it
    // is edited again.
    void discard(platform::RichEdit* editor);
    // Starts a snapshot of every document changed since its last one now; the
    // writes go on on the writer's thread.
    void startSnapshots();
    // The same, then waits for every write queued and takes the answers.
    void snapshotNow();
    void waitForWrites();
    // Snapshot files whose process has ended without removing them.
    QStringList orphanedSnapshots() const { return m_folder.orphanedSnapshots(); }
    // The start-up offer of the orphaned snapshots (RecoveryOffer).
    void offerRestore(platform::Dialogs& dialogs, QWidget* dialogParent);

Q_SIGNALS:
    // A snapshot reached the disk (or failed to: reason is not empty).
    void snapshotWritten(const QString& file, const QString& reason);

private:
    void track(platform::RichEdit* editor);
    void edited(Document& document);
    void saved(platform::RichEdit* editor);
    void flush(bool force);
    void snapshot(int index);
    void roomReady(quint64 job, const RecoveryWriter::Room& room, qint64 roomMs);
    void copyAndWrite(int index, QByteArray room, qint64 roomMs);
    void written(quint64 job, const QString& file, qint64 costMs, const QString& reason);
    void removeFile(RecoverySlot& slot);
    // The tab of the document with this editor, or whose job this is; -1 when
    // it is gone.
    int indexOf(const platform::RichEdit* editor) const;
    int indexOfJob(quint64 job) const;
    void retryLater();

    // The documents' records, and with them the recovery slots, are the
    // workspace's; it may go first at the end of the run.
    QPointer<Workspace> m_workspace;
    // Declared before the writer: the writer's last removals run before the
    // folder's lock goes.
    RecoveryFolder m_folder;
    std::unique_ptr<RecoveryWriter> m_writer;
    QTimer* m_idle;
    QTimer* m_deadline;
    int m_serial = 0;
    int m_maxWaitMs;
};

} // namespace documents
