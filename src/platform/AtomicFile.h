// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

namespace platform {

// Replaces a file atomically: the data goes to a temporary file in the same folder,
// which is flushed to disk and renamed over the target, and the rename is flushed
// too. The target's permissions are kept (its owner and group too where the system
// allows); a symbolic link is followed and the file it points to replaced. A
// read-only file and anything that is not a regular file (a pipe, a device) are
// refused. Every error throws PlatformError ("Cannot save file
// "<path>". <reason>") and leaves the old file untouched: the temporary file goes
// with a writer that is destroyed before commit().
//
// Every file the program writes goes through here, so a fix to this reaches all.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& path);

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

private:
    [[noreturn]] void fail(const QString& reason) const;
    void keepOwnerAndMode();

    QString m_path;
    QSaveFile m_file;
};

// Writes the whole of data to path with an AtomicFileWriter.
void writeFileAtomically(const QString& path, QByteArrayView data);

} // namespace platform
