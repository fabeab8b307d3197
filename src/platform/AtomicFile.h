// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#ifndef Q_OS_UNIX
#include <QSaveFile>
#endif

namespace platform {

// Replaces a file atomically: the data goes to a temporary file in the same folder,
// which is flushed to disk and renamed over the target, and the rename is flushed
// too. The target's permissions are kept (its owner and group too where the system
// allows); a symbolic link is followed and the file it points to replaced. A
// read-only file, a folder and anything else that is not a regular file (a pipe, a
// device) are refused. Every error throws PlatformError ("Cannot save file
// "<path>". <reason>") and leaves the old file untouched: the temporary file goes
// with a writer that is destroyed before commit().
//
// The temporary file has no name where the system allows, and gets one only for
// the rename. A named one is called ".<file name>.noteloom-XXXXXX" (six letters
// or digits); one that a killed save left behind, that no writer holds, that
// belongs to this user and is older than this save is removed by the next save of
// the same file. Nothing else in the folder is ever touched.
//
// Every file the program writes goes through here, so a fix to this reaches all.
class AtomicFileWriter
{
public:
    // Who may read a file that the write creates; an existing file keeps its mode.
    enum class NewFile
    {
        Shared,  // everyone, as the umask allows (documents)
        Private, // the owner only, 0600 (the settings file holds a password hash)
    };

    explicit AtomicFileWriter(const QString& path, NewFile newFile = NewFile::Shared);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(QByteArrayView data);
    // Flushes, renames over the target and flushes the folder.
    void commit();

    // The file a write to path replaces: path with its symbolic links followed.
    static QString finalPath(const QString& path);

    // Test seam: makes every writer from now on fail at one step the way a full disk,
    // a failing flush or a refused rename would, until set back to None.
    enum class Fault
    {
        None,
        Write,
        Flush,
        Rename
    };
    static void setFaultForTesting(Fault fault);
    // Test seam: false makes every writer from now on use named temporary files,
    // as on a file system without unnamed ones.
    static void setUnnamedTempFilesForTesting(bool allowed);

private:
    [[noreturn]] void fail(const QString& reason) const;
    void keepOwnerAndMode();

    QString m_path;
#ifdef Q_OS_UNIX
    [[noreturn]] void failWithErrno() const;
    void create(NewFile newFile);
    void removeTemporaryFile();

    QByteArray m_target;   // the file replaced, links followed
    QByteArray m_folder;   // its folder
    QByteArray m_prefix;   // the temporary files' names without the random part
    QByteArray m_tempName; // the named temporary file (a name in m_folder), if any
    bool m_targetExists = false;
    int m_fd = -1;
#else
    QSaveFile m_file;
#endif
};

// Writes the whole of data to path with an AtomicFileWriter.
void writeFileAtomically(const QString& path, QByteArrayView data,
                         AtomicFileWriter::NewFile newFile = AtomicFileWriter::NewFile::Shared);

} // namespace platform
