// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace platform {
class Dialogs;
class NamedLock;
class RichEdit;
} // namespace platform

namespace documents {

class Workspace;

// One document's unsaved state as the recovery store keeps it.
struct RecoverySnapshot
{
    QString path;     // the file it is saved to; "" for a document never saved
    int untitled = 0; // its "Untitled<n>" number when it has no path
    int order = 0;    // its tab's place, so a restore keeps the tabs' order
    qsizetype caret = 0;
    QDateTime written;
    // The file as the document loaded or last saved it.
    platform::FileStamp stamp;
    // The text encoded as a save would write it (the document's own
    // encoding, BOM included).
    QByteArray text;
};

// The snapshot file: a short header, the text, and a trailer that proves the
// text is whole. The header carries no text of the document.
QByteArray recoveryHeader(const RecoverySnapshot& snapshot);
QByteArray recoveryTrailer(qint64 textBytes);
// Reads a snapshot file; an empty optional and a reason when it cannot be read.
std::optional<RecoverySnapshot> readRecoverySnapshot(const QString& file, QString* reason);
// Writes snapshot atomically, readable by the owner only.
void writeRecoverySnapshot(const QString& file, const RecoverySnapshot& snapshot);
// A process's snapshots are named after its token, and it holds the lock of
// that name while it runs: a start offers the snapshots whose lock is free.
QString recoverySnapshotName(const QString& token, int serial);
QString recoveryLockName(const QString& token);

// Keeps the unsaved text of every modified document in a folder of its own, so
// a crash, a kill or a power cut loses at most the last few seconds of typing.
// A document's snapshot is written a little after typing pauses, and at most a
// few seconds apart while it goes on, on a worker thread from a copy of the text
// (for a big document the gap between writes grows with their cost, so they
// take a few per cent of one core at most). A document saved, closed or
// destroyed at Exit has its snapshot removed; so a normal end leaves the folder
// empty, and what a start finds there belongs to a process that ended without it.
class RecoveryStore : public QObject
{
    Q_OBJECT
public:
    // $XDG_STATE_HOME/noteloom/recovery (~/.local/state when unset); on Windows
    // %LOCALAPPDATA%\Noteloom\recovery.
    static QString defaultFolder();

    // folder is created with mode 0700 when missing.
    RecoveryStore(Workspace& workspace, const QString& folder, QObject* parent = nullptr);
    // Finishes the writes under way and removes this process's snapshots.
    ~RecoveryStore() override;

    const QString& folder() const { return m_folder; }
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
    QStringList orphanedSnapshots() const;
    // The start-up offer of the orphaned snapshots: one question; Yes reopens
    // each as a modified tab with its path and caret (an untitled one under the
    // number the question names), in place of the start's empty tab, and No
    // deletes them. A
    // snapshot that cannot be read is reported and moved to the "unreadable"
    // folder beside them.
    void offerRestore(platform::Dialogs& dialogs, QWidget* dialogParent);

    // The start-up question about the documents named (a path, or the
    // "Untitled<n>" they had).
    static QString restoreQuestion(const QStringList& documents);
    static QString unreadableNotice(int count, const QString& folder);

Q_SIGNALS:
    // A document came back from a snapshot, with the stamp its file had then.
    void recovered(platform::RichEdit* editor, const QString& path,
                   const platform::FileStamp& stamp);
    // A snapshot reached the disk (or failed to: reason is not empty).
    void snapshotWritten(const QString& file, const QString& reason);

private:
    struct Entry
    {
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
    class Worker;

    void track(platform::RichEdit* editor);
    void edited(platform::RichEdit* editor);
    void saved(platform::RichEdit* editor);
    void forget(platform::RichEdit* editor);
    void flush(bool force);
    void snapshot(platform::RichEdit* editor, Entry& entry);
    void roomReady(platform::RichEdit* editor, QByteArray room, qint64 roomMs, int epoch);
    void copyAndWrite(platform::RichEdit* editor, Entry& entry, QByteArray room, qint64 roomMs);
    void written(platform::RichEdit* editor, const QString& file, qint64 costMs,
                 const QString& reason);
    void removeFile(Entry& entry);

    Workspace& m_workspace;
    QString m_folder;
    QString m_token;
    std::unique_ptr<platform::NamedLock> m_lock;
    std::unique_ptr<Worker> m_worker;
    QHash<platform::RichEdit*, Entry> m_entries;
    QTimer* m_idle;
    QTimer* m_deadline;
    int m_serial = 0;
    int m_maxWaitMs;
    std::function<platform::FileStamp(platform::RichEdit*)> m_stampSource;
};

} // namespace documents
