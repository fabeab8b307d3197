// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QSaveFile>
#endif

namespace platform {

// Where a write in place keeps a whole copy of a file's old contents until the new
// contents are on the disk, in a form the application reads back after a crash. Set
// by the application (setSafetyCopies); called from any thread.
class SafetyCopyPlace
{
public:
    virtual ~SafetyCopyPlace() = default;
    struct Copy
    {
        QString file;      // a new file, not there yet
        QByteArray header; // written before the old contents
    };
    virtual Copy newCopy(const QString& target) const = 0;
    // Written after the old contents.
    virtual QByteArray trailer(qint64 contentBytes) const = 0;
};

// Which way a write goes, and why: decided when the writer is made.
enum class SaveWay
{
    NewFile,           // atomic: the new file appears complete
    Replaced,          // atomic: a new file with the old one's owner, group, mode, ACL and
                       // extended attributes (all checked) renamed over it
    InPlaceLinks,      // in place: the file has other names (hard links)
    InPlaceMount,      // in place: the file is mounted onto its path
    InPlaceOwner,      // in place: a new file cannot be given the file's owner or group
    InPlaceAttributes, // in place: an ACL or extended attribute does not carry over
    InPlaceFolder,     // in place: the folder takes no new file from us (read-only, not ours)
};
bool isInPlace(SaveWay way);

// Writes a file so that a failure or a crash never leaves it half written, and so
// that the user keeps the same file: SaveWay says which of two ways a write takes.
//
// Atomic replace, where it keeps the file's identity (a regular file with one link,
// not a mount point, in a folder we may create in, whose owner, group, mode, ACL and
// extended attributes a new file takes on): the data goes to a temporary file in the
// same folder, which gets those attributes, is flushed to disk and renamed over the
// target; the rename is flushed too.
//
// In place, everywhere else: the data is gathered in memory; commit() first writes a
// whole copy of the old contents to the SafetyCopyPlace (so a crash mid-write leaves
// it for the next start to offer), reserves the room, overwrites the file, flushes
// it, and drops the copy. A write that fails midway puts the old contents back (the
// copy stays, and the error names it, only when even that fails). Without a place
// for copies, a write in place is refused.
//
// A symbolic link is followed and the file it points to written. A read-only file, a
// folder and anything else that is not a regular file (a pipe, a device) are refused.
// Every error throws PlatformError ("Cannot save file "<path>". <reason>") and leaves
// the old file as it was: the temporary file goes with a writer that is destroyed
// before commit().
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

    // Which way this write goes (see SaveWay).
    SaveWay way() const { return m_way; }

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
    // Test seam: called in a write in place once the first piece of the new contents
    // is in the file, before the rest (a test kills the process there).
    static void setInPlaceHookForTesting(void (*hook)());

    // Where writes in place keep their copy of the old contents; null for nowhere.
    static void setSafetyCopies(std::shared_ptr<const SafetyCopyPlace> place);

private:
    [[noreturn]] void fail(const QString& reason) const;

    QString m_path;
    SaveWay m_way = SaveWay::NewFile;
    // False for the copy a write in place keeps, so an injected fault hits the write itself.
    bool m_faultsApply = true;
#ifdef Q_OS_UNIX
    [[noreturn]] void failWithErrno() const;
    void create(NewFile newFile);
    bool createTemporaryFile(mode_t mode);
    SaveWay keepIdentity(const struct stat& old);
    void openInPlace();
    void commitInPlace();
    void removeTemporaryFile();

    QByteArray m_target;   // the file replaced, links followed
    QByteArray m_folder;   // its folder
    QByteArray m_prefix;   // the temporary files' names without the random part
    QByteArray m_tempName; // the named temporary file (a name in m_folder), if any
    bool m_targetExists = false;
    int m_fd = -1;
    QByteArray m_pending; // the new contents of a write in place
#else
    QSaveFile m_file;
#endif
};

// Writes the whole of data to path with an AtomicFileWriter.
void writeFileAtomically(const QString& path, QByteArrayView data,
                         AtomicFileWriter::NewFile newFile = AtomicFileWriter::NewFile::Shared);

} // namespace platform
