// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {
class NamedLock;
}

namespace documents {

// The recovery folder's layout. A process's snapshots are named after a token of
// its own ("<token>-<serial>.snapshot"), and it holds the lock of that name
// ("RECOVERY.<token>") while it runs: a start offers the snapshots whose lock is
// free. Snapshots that cannot be read are moved to "unreadable" beside them.
class RecoveryFolder
{
public:
    // $XDG_STATE_HOME/noteloom/recovery (~/.local/state when unset); on Windows
    // %LOCALAPPDATA%\Noteloom\recovery.
    static QString defaultPath();

    // Picks this process's token; nothing is made on the disk yet.
    explicit RecoveryFolder(QString path);
    // Releases the lock, and removes its file, when claim() took it.
    ~RecoveryFolder();
    RecoveryFolder(const RecoveryFolder&) = delete;
    RecoveryFolder& operator=(const RecoveryFolder&) = delete;

    const QString& path() const { return m_path; }
    // Makes the folder (mode 0700) when missing and takes this process's lock;
    // once is enough.
    void claim();
    // This process's snapshot file of that serial number.
    QString snapshotFile(int serial) const;
    // Removes this process's snapshot files.
    void removeOwnSnapshots() const;
    // Snapshot files whose process has ended without removing them.
    QStringList orphanedSnapshots() const;
    // The folder a snapshot that cannot be read is moved to.
    QString unreadablePath() const;
    // The token of the process that wrote the snapshot file ("" when not one).
    static QString tokenOf(const QString& file);
    // Removes the lock files the processes that left these files had held.
    static void removeEndedLocks(const QStringList& files);

private:
    QString m_path;
    QString m_token;
    std::unique_ptr<platform::NamedLock> m_lock;
};

} // namespace documents
