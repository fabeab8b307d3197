// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/RecoveryFolder.h"
#include "documents/RecoveryWriter.h"
#include "platform/FileStamp.h"

#include <QHash>
#include <QObject>
#include <QPair>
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
    // Where a document's file stamp (as loaded or last saved) comes from.
    void setStampSource(std::function<platform::FileStamp(platform::RichEdit*)> source)
    {
        m_stampSource = std::move(source);
    }
    // The user does not want editor's changes: its snapshot goes, until it
    // is edited again.
    void discard(platform::RichEdit* editor);
    // Snapshots every document changed since its last one now, then waits for
    // every write queued.
    void snapshotNow();
    void waitForWrites();
    // Snapshot files whose process has ended without removing them.
    QStringList orphanedSnapshots() const { return m_folder.orphanedSnapshots(); }
    // The start-up offer of the orphaned snapshots (RecoveryOffer).
    void offerRestore(platform::Dialogs& dialogs, QWidget* dialogParent);

Q_SIGNALS:
    // A document came back from a snapshot, with the stamp its file had then.
    void recovered(platform::RichEdit* editor, const QString& path,
                   const platform::FileStamp& stamp);
    // A snapshot reached the disk (or failed to: reason is not empty).
    void snapshotWritten(const QString& file, const QString& reason);

private:
    struct Entry
    {
        // Names the document's jobs on the writer's thread and its file.
        int serial = 0;
        QString file;
        bool dirty = false;
        bool inFlight = false;
        bool onDisk = false;
        // The text's edit mark when last seen edited.
        QPair<qsizetype, qsizetype> mark;
        // Counts removals, so a snapshot begun before one is dropped.
        int epoch = 0;
        // Not before this time (ms since the epoch): big documents wait longer.
        qint64 notBefore = 0;
    };

    void track(platform::RichEdit* editor);
    void edited(platform::RichEdit* editor);
    void saved(platform::RichEdit* editor);
    void forget(platform::RichEdit* editor);
    void flush(bool force);
    void snapshot(platform::RichEdit* editor, Entry& entry);
    void roomReady(quint64 job, const RecoveryWriter::Room& room, qint64 roomMs);
    void copyAndWrite(platform::RichEdit* editor, Entry& entry, QByteArray room, qint64 roomMs);
    void written(quint64 job, const QString& file, qint64 costMs, const QString& reason);
    void removeFile(Entry& entry);
    // The entry whose job this is, with its editor; null when it is gone.
    Entry* entryOf(quint64 job, platform::RichEdit** editor);
    void retryLater();

    Workspace& m_workspace;
    // Declared before the writer: the writer's last removals run before the
    // folder's lock goes.
    RecoveryFolder m_folder;
    std::unique_ptr<RecoveryWriter> m_writer;
    QHash<platform::RichEdit*, Entry> m_entries;
    QTimer* m_idle;
    QTimer* m_deadline;
    int m_serial = 0;
    int m_maxWaitMs;
    std::function<platform::FileStamp(platform::RichEdit*)> m_stampSource;
};

} // namespace documents
