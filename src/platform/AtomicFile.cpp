// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#ifdef Q_OS_UNIX
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<AtomicFileWriter::Fault> injectedFault{AtomicFileWriter::Fault::None};
std::atomic<bool> unnamedTempFilesAllowed{true};
std::atomic<void (*)()> inPlaceHook{nullptr};

std::mutex safetyCopiesMutex;
std::shared_ptr<const SafetyCopyPlace> safetyCopies;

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

// A file mounted onto its path (a bind mount) cannot be renamed over, and a new
// file would not be the one mounted.
bool isMountPoint(const QByteArray& path, const struct stat& st, const QByteArray& folder)
{
    struct stat parent;
    if (::stat(folder.constData(), &parent) == 0 && parent.st_dev != st.st_dev)
        return true;
    struct statx sx;
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return false;
}

// A file's extended attributes by name, its ACL ("system.posix_acl_access") among
// them; empty where the file system keeps none. list and get work as listxattr and
// getxattr do on one file.
using Attributes = std::map<QByteArray, QByteArray>;

template <typename List, typename Get> std::optional<Attributes> readAttributes(List list, Get get)
{
    // Sized, then read; tried again when they grew in between.
    const auto fetch = [](QByteArray& into, auto call) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = call(nullptr, 0);
            if (size < 0)
                return false;
            into.resize(qsizetype(size));
            const ssize_t got = call(into.data(), size_t(size));
            if (got >= 0) {
                into.resize(qsizetype(got));
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
        return false;
    };
    QByteArray names;
    if (!fetch(names, list))
        return errno == ENOTSUP ? std::optional(Attributes()) : std::nullopt;
    Attributes attributes;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        if (fetch(value,
                  [&](char* into, size_t size) { return get(name.constData(), into, size); }))
            attributes.emplace(name, value);
        else if (errno != ENODATA) // removed meanwhile
            return std::nullopt;
    }
    return attributes;
}

std::optional<Attributes> pathAttributes(const QByteArray& path)
{
    return readAttributes(
        [&](char* into, size_t size) { return ::listxattr(path.constData(), into, size); },
        [&](const char* name, char* into, size_t size) {
            return ::getxattr(path.constData(), name, into, size);
        });
}

std::optional<Attributes> fileAttributes(int fd)
{
    return readAttributes([fd](char* into, size_t size) { return ::flistxattr(fd, into, size); },
                          [fd](const char* name, char* into, size_t size) {
                              return ::fgetxattr(fd, name, into, size);
                          });
}

// Gives fd exactly the attributes wanted; false when one does not carry over.
bool copyAttributes(int fd, const Attributes& wanted)
{
    const std::optional<Attributes> has = fileAttributes(fd);
    if (!has)
        return false;
    // A default ACL of the folder gives a new file an ACL the old one may not have.
    for (const auto& [name, value] : *has) {
        if (!wanted.contains(name) && ::fremovexattr(fd, name.constData()) != 0)
            return false;
    }
    for (const auto& [name, value] : wanted) {
        const auto found = has->find(name);
        if ((found == has->end() || found->second != value) &&
            ::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

// Puts size bytes of copyFile, from offset on, back as the whole of fd.
bool putBack(int fd, const QByteArray& copyFile, qint64 offset, qint64 size)
{
    const int from = ::open(copyFile.constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    bool ok = true;
    for (qint64 done = 0; ok && done < size;) {
        const ssize_t got =
            ::pread(from, piece.data(), size_t(std::min<qint64>(piece.size(), size - done)),
                    off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        ok = got > 0 && writeAll(fd, piece.constData(), got, done);
        done += got;
    }
    ::close(from);
    return ok && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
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
    m_way = info.exists() ? SaveWay::Replaced : SaveWay::NewFile;
#endif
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
    struct stat old;
    m_targetExists = ::stat(m_target.constData(), &old) == 0;
    m_way = m_targetExists ? SaveWay::Replaced : SaveWay::NewFile;
    if (m_targetExists && old.st_nlink > 1)
        m_way = SaveWay::InPlaceLinks;
    else if (m_targetExists && isMountPoint(m_target, old, m_folder))
        m_way = SaveWay::InPlaceMount;

    if (!isInPlace(m_way)) {
        timespec started;
        ::clock_gettime(CLOCK_REALTIME, &started);
        removeLeftovers(m_folder, m_prefix, started);
        // A replacement gets the old file's mode once it is open; until then nobody
        // else may read it.
        const mode_t mode = m_targetExists || newFile == NewFile::Private ? 0600 : 0666;
        if (!createTemporaryFile(mode)) {
            // A folder we may not create in still lets us write a file we may write.
            if (!m_targetExists || (errno != EACCES && errno != EPERM))
                failWithErrno();
            m_way = SaveWay::InPlaceFolder;
        }
    }
    if (m_way == SaveWay::Replaced) {
        m_way = keepIdentity(old);
        if (isInPlace(m_way)) {
            removeTemporaryFile();
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (isInPlace(m_way))
        openInPlace();
}

bool AtomicFileWriter::createTemporaryFile(mode_t mode)
{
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
            return false;
    }
#endif
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        const QByteArray name = randomTempName(m_prefix);
        m_fd = ::open(entryPath(m_folder, name).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd >= 0)
            m_tempName = name;
        else if (errno != EEXIST && errno != EINTR)
            return false;
    }
    if (m_fd < 0)
        return false;
    // Tells other saves of the file that this one is in use (see removeLeftovers).
    // One that began in the instant between the open and the lock could still
    // take it for a leftover: this save would then fail, the old file intact.
    ::flock(m_fd, LOCK_EX);
    return true;
}

SaveWay AtomicFileWriter::keepIdentity(const struct stat& old)
{
    // Only root may give a file to someone else; others may give it a group of theirs.
    struct stat made;
    if (::fstat(m_fd, &made) != 0)
        return SaveWay::InPlaceOwner;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(m_fd, old.st_uid, old.st_gid) != 0)
        return SaveWay::InPlaceOwner;
    const std::optional<Attributes> attributes = pathAttributes(m_target);
    if (!attributes || !copyAttributes(m_fd, *attributes))
        return SaveWay::InPlaceAttributes;
    // The mode is copied exactly, after the owner (a change of owner clears the
    // set-id bits) and the ACL (which it agrees with).
    if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
        // FAT and many network mounts refuse modes: what they give is checked below.
    }
    // Checked, not assumed: a file system may drop or rewrite what it was given.
    if (::fstat(m_fd, &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid)
        return SaveWay::InPlaceOwner;
    if ((made.st_mode & 07777) != (old.st_mode & 07777) || fileAttributes(m_fd) != attributes)
        return SaveWay::InPlaceAttributes;
    return SaveWay::Replaced;
}

void AtomicFileWriter::openInPlace()
{
    do
        m_fd = ::open(m_target.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        failWithErrno();
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        failWithErrno();
    if (!S_ISREG(st.st_mode))
        fail(QStringLiteral("It is not a regular file"));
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
    if (m_faultsApply && faultAt(Fault::Write))
        fail(qt_error_string(ENOSPC));
    if (isInPlace(m_way)) {
        // Nothing reaches the file before commit(), so a writer given up leaves it alone.
        try {
            m_pending.append(data);
        } catch (const std::bad_alloc&) {
            fail(qt_error_string(ENOMEM));
        }
        return;
    }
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
    if (isInPlace(m_way)) {
        commitInPlace();
        return;
    }
    if (m_faultsApply && faultAt(Fault::Flush))
        fail(qt_error_string(EIO));
    // The old file is the only good copy until the new one is on the disk.
    if (::fsync(m_fd) != 0)
        failWithErrno();
    if (m_faultsApply && faultAt(Fault::Rename))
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

void AtomicFileWriter::commitInPlace()
{
    std::shared_ptr<const SafetyCopyPlace> place;
    {
        std::lock_guard lock(safetyCopiesMutex);
        place = safetyCopies;
    }
    if (!place)
        fail(QStringLiteral("There is no folder to keep a copy of its old contents in"));

    // First a whole copy of the old contents, on the disk before the file is touched.
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        failWithErrno();
    const qint64 oldSize = st.st_size;
    const SafetyCopyPlace::Copy copy = place->newCopy(QFileInfo(m_path).absoluteFilePath());
    const QByteArray copyFile = QFile::encodeName(copy.file);
    try {
        AtomicFileWriter writer(copy.file, NewFile::Private);
        writer.m_faultsApply = false;
        writer.write(copy.header);
        QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
        for (qint64 done = 0; done < oldSize;) {
            const ssize_t got =
                ::pread(m_fd, piece.data(), size_t(std::min<qint64>(piece.size(), oldSize - done)),
                        off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                failWithErrno();
            if (got == 0) // cut short meanwhile
                break;
            writer.write(QByteArrayView(piece.constData(), got));
            done += got;
        }
        writer.write(place->trailer(oldSize));
        writer.commit();
    } catch (const PlatformError& error) {
        fail(QStringLiteral("No copy of its old contents could be kept: %1").arg(error.message()));
    }

    // The room first, where the file system can promise it: a full disk then
    // fails here, before anything is overwritten.
    const qint64 newSize = m_pending.size();
    if (newSize > oldSize && ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        const int error = errno;
        ::unlink(copyFile.constData());
        fail(qt_error_string(error));
    }

    const auto restoreAndFail = [&](int error) {
        if (putBack(m_fd, copyFile, copy.header.size(), oldSize)) {
            ::unlink(copyFile.constData());
            fail(qt_error_string(error));
        }
        fail(QStringLiteral("%1. Its old contents are kept in \"%2\"")
                 .arg(qt_error_string(error), QDir::toNativeSeparators(copy.file)));
    };
    constexpr qint64 Piece = qint64(1) << 20;
    for (qint64 done = 0; done < newSize; done += Piece) {
        const qint64 size = std::min(Piece, newSize - done);
        if (!writeAll(m_fd, m_pending.constData() + done, size, done))
            restoreAndFail(errno);
        if (done == 0)
            if (void (*hook)() = inPlaceHook.load())
                hook();
    }
    if (newSize < oldSize && ::ftruncate(m_fd, off_t(newSize)) != 0)
        restoreAndFail(errno);
    if (m_faultsApply && faultAt(Fault::Flush))
        restoreAndFail(EIO);
    if (::fsync(m_fd) != 0)
        restoreAndFail(errno);
    // The file is whole on the disk: the copy has served.
    ::unlink(copyFile.constData());
    m_pending.clear();
    ::close(m_fd);
    m_fd = -1;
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

void AtomicFileWriter::setInPlaceHookForTesting(void (*hook)())
{
    inPlaceHook.store(hook);
}

void AtomicFileWriter::setSafetyCopies(std::shared_ptr<const SafetyCopyPlace> place)
{
    std::lock_guard lock(safetyCopiesMutex);
    safetyCopies = std::move(place);
}

bool isInPlace(SaveWay way)
{
    return way != SaveWay::NewFile && way != SaveWay::Replaced;
}

void AtomicFileWriter::fail(const QString& reason) const
{
    throw PlatformError(QStringLiteral("Cannot save file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(m_path), reason));
}

void writeFileAtomically(const QString& path, QByteArrayView data,
                         AtomicFileWriter::NewFile newFile)
{
    AtomicFileWriter writer(path, newFile);
    writer.write(data);
    writer.commit();
}

} // namespace platform
