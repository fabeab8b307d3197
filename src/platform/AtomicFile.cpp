// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<AtomicFileWriter::Fault> injectedFault{AtomicFileWriter::Fault::None};
std::atomic<bool> unnamedTempFilesAllowed{true};

bool faultAt(AtomicFileWriter::Fault step)
{
    return injectedFault.load(std::memory_order_relaxed) == step;
}

#ifdef Q_OS_UNIX

constexpr QByteArrayView TempMark = ".noteloom-";
constexpr qsizetype RandomLength = 6;

// ".<file name>.noteloom-"; a very long name is cut so the whole stays a valid name.
QByteArray tempPrefix(QByteArray fileName)
{
    const qsizetype room = NAME_MAX - 1 - TempMark.size() - RandomLength;
    if (fileName.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(fileName.at(cut)) & 0xC0) == 0x80) // not inside a character
            --cut;
        fileName.truncate(cut);
    }
    return '.' + fileName + TempMark.toByteArray();
}

QByteArray randomTempName(const QByteArray& prefix)
{
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = prefix;
    for (qsizetype i = 0; i < RandomLength; ++i)
        name.append(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    return name;
}

bool isTempName(QByteArrayView name, const QByteArray& prefix)
{
    if (name.size() != prefix.size() + RandomLength || !name.startsWith(prefix))
        return false;
    for (const char c : name.sliced(prefix.size())) {
        const bool letterOrDigit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

QByteArray entryPath(const QByteArray& folder, const QByteArray& name)
{
    return folder + '/' + name;
}

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the temporary files that killed saves of the same file left behind.
// A writer holds a lock on its temporary file as long as it lives (the kernel
// drops it when the process dies), so a file nobody holds is abandoned; files
// younger than this save, of another user, or not regular files stay.
void removeLeftovers(const QByteArray& folder, const QByteArray& prefix, const timespec& started)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTempName(QByteArrayView(entry->d_name), prefix))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            earlier(opened.st_mtim, started) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Makes the rename itself durable; failure only costs durability, not data.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#endif

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path, NewFile newFile)
    : m_path(path)
#ifndef Q_OS_UNIX
      ,
      m_file(finalPath(path))
#endif
{
    const QFileInfo info(path);
    if (info.isDir())
        fail(QStringLiteral("It is a folder, not a file"));
    // Renaming over a pipe or a device would take it away from whoever uses it.
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("It is not a regular file"));
    // The rename would succeed, but a read-only file says "do not change me".
    if (info.exists() && !info.isWritable())
        fail(qt_error_string(EACCES));
#ifdef Q_OS_UNIX
    create(newFile);
#else
    // No direct-write fallback: a save that cannot be atomic fails instead.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
    // Windows gives a new file the folder's permissions; a private folder keeps it private.
    Q_UNUSED(newFile);
#endif
    keepOwnerAndMode();
}

AtomicFileWriter::~AtomicFileWriter()
{
#ifdef Q_OS_UNIX
    removeTemporaryFile();
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

#ifdef Q_OS_UNIX

void AtomicFileWriter::create(NewFile newFile)
{
    const QFileInfo target(finalPath(m_path));
    m_target = QFile::encodeName(target.filePath());
    m_folder = QFile::encodeName(target.absolutePath());
    m_prefix = tempPrefix(QFile::encodeName(target.fileName()));
    struct stat st;
    m_targetExists = ::stat(m_target.constData(), &st) == 0;

    timespec started;
    ::clock_gettime(CLOCK_REALTIME, &started);
    removeLeftovers(m_folder, m_prefix, started);

    // A replacement gets the old file's mode once it is open; until then nobody
    // else may read it.
    const mode_t mode = m_targetExists || newFile == NewFile::Private ? 0600 : 0666;
#ifdef O_TMPFILE
    // Unnamed until the rename, so a killed save leaves nothing behind in most
    // cases; it gets its name through /proc.
    if (unnamedTempFilesAllowed.load(std::memory_order_relaxed) &&
        ::access("/proc/self/fd", X_OK) == 0) {
        do
            m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        while (m_fd < 0 && errno == EINTR);
        // Other errors (no such folder, no permission) would hit a named file too.
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            failWithErrno();
    }
#endif
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        const QByteArray name = randomTempName(m_prefix);
        m_fd = ::open(entryPath(m_folder, name).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd >= 0)
            m_tempName = name;
        else if (errno != EEXIST && errno != EINTR)
            failWithErrno();
    }
    if (m_fd < 0)
        failWithErrno();
    // Tells other saves of the file that this one is in use (see removeLeftovers).
    // One that began in the instant between the open and the lock could still
    // take it for a leftover: this save would then fail, the old file intact.
    ::flock(m_fd, LOCK_EX);
}

void AtomicFileWriter::removeTemporaryFile()
{
    if (m_tempName.isEmpty())
        return;
    ::unlink(entryPath(m_folder, m_tempName).constData());
    m_tempName.clear();
}

void AtomicFileWriter::write(QByteArrayView data)
{
    if (faultAt(Fault::Write))
        fail(qt_error_string(ENOSPC));
    const char* p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, p, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            failWithErrno();
        if (written == 0) // no room, and no errno to say so
            fail(qt_error_string(ENOSPC));
        p += written;
        left -= qsizetype(written);
    }
}

void AtomicFileWriter::commit()
{
    if (faultAt(Fault::Flush))
        fail(qt_error_string(EIO));
    // The old file is the only good copy until the new one is on the disk.
    if (::fsync(m_fd) != 0)
        failWithErrno();
    if (faultAt(Fault::Rename))
        fail(qt_error_string(EBUSY));
    if (m_tempName.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        const auto link = [&](const QByteArray& to) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(),
                            AT_SYMLINK_FOLLOW) == 0;
        };
        // A new file appears at once, complete.
        if (!m_targetExists && link(m_target)) {
            ::close(m_fd);
            m_fd = -1;
            syncFolder(m_folder);
            return;
        }
        if (!m_targetExists && errno != EEXIST)
            failWithErrno();
        // Else a name for the rename.
        for (int attempt = 0; m_tempName.isEmpty() && attempt < 100; ++attempt) {
            const QByteArray name = randomTempName(m_prefix);
            if (link(entryPath(m_folder, name)))
                m_tempName = name;
            else if (errno != EEXIST)
                failWithErrno();
        }
        if (m_tempName.isEmpty())
            failWithErrno();
    }
    if (::rename(entryPath(m_folder, m_tempName).constData(), m_target.constData()) != 0)
        failWithErrno();
    m_tempName.clear();
    ::close(m_fd);
    m_fd = -1;
    syncFolder(m_folder);
}

void AtomicFileWriter::failWithErrno() const
{
    fail(qt_error_string(errno));
}

#else

void AtomicFileWriter::write(QByteArrayView data)
{
    if (faultAt(Fault::Write))
        fail(qt_error_string(ENOSPC));
    const char* p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const qint64 written = m_file.write(p, left);
        if (written <= 0)
            fail(m_file.errorString());
        p += written;
        left -= qsizetype(written);
    }
}

void AtomicFileWriter::commit()
{
    if (faultAt(Fault::Flush))
        fail(qt_error_string(EIO));
    if (faultAt(Fault::Rename))
        fail(qt_error_string(EBUSY));
    if (!m_file.commit())
        fail(m_file.errorString());
}

#endif

QString AtomicFileWriter::finalPath(const QString& path)
{
    // Followed by hand rather than canonicalised, so that a link to a file that does
    // not exist yet still names the file it will create.
    QFileInfo info(path);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

void AtomicFileWriter::setFaultForTesting(Fault fault)
{
    injectedFault.store(fault, std::memory_order_relaxed);
}

void AtomicFileWriter::setUnnamedTempFilesForTesting(bool allowed)
{
    unnamedTempFilesAllowed.store(allowed, std::memory_order_relaxed);
}

void AtomicFileWriter::fail(const QString& reason) const
{
    throw PlatformError(QStringLiteral("Cannot save file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(m_path), reason));
}

void AtomicFileWriter::keepOwnerAndMode()
{
#ifdef Q_OS_UNIX
    // The mode is copied exactly: going through QFileInfo would mix in what the
    // current user may do (root would turn 0444 into 0644).
    struct stat st;
    if (::stat(m_target.constData(), &st) != 0)
        return;
    // Best effort: only root may give the file back to its owner, others may at
    // least keep its group.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0 &&
            ::fchown(m_fd, uid_t(-1), st.st_gid) != 0) {
            // The file becomes ours, as with any save by another user.
        }
    }
    if (::fchmod(m_fd, st.st_mode & 07777) != 0) {
        // FAT and many network mounts refuse modes; the save still stands.
    }
#endif
}

void writeFileAtomically(const QString& path, QByteArrayView data,
                         AtomicFileWriter::NewFile newFile)
{
    AtomicFileWriter writer(path, newFile);
    writer.write(data);
    writer.commit();
}

} // namespace platform
