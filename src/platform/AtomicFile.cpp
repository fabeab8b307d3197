// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<AtomicFileWriter::Fault> injectedFault{AtomicFileWriter::Fault::None};

bool faultAt(AtomicFileWriter::Fault step)
{
    return injectedFault.load(std::memory_order_relaxed) == step;
}

#ifdef Q_OS_UNIX
// Makes the rename itself durable; failure only costs durability, not data.
void syncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
#endif

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path) : m_path(path), m_file(finalPath(path))
{
    const QFileInfo info(path);
    if (info.isDir())
        fail(QStringLiteral("It is a folder, not a file"));
    // Renaming over a pipe or a device would take it from whoever uses it.
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("It is not a regular file"));
    // The rename would succeed, but a read-only file says "do not change me".
    if (info.exists() && !info.isWritable())
        fail(qt_error_string(EACCES));
    // No direct-write fallback: a save that cannot be atomic fails instead.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
    keepOwnerAndMode();
}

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
#ifdef Q_OS_UNIX
    // QSaveFile::commit() syncs as well but ignores a failure, and a failure
    // here must stop the rename: the old file is the only good copy then.
    if (::fsync(m_file.handle()) != 0)
        fail(qt_error_string(errno));
#endif
    if (faultAt(Fault::Rename))
        fail(qt_error_string(EBUSY));
    if (!m_file.commit())
        fail(m_file.errorString());
#ifdef Q_OS_UNIX
    syncFolderOf(m_path);
#endif
}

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

void AtomicFileWriter::fail(const QString& reason) const
{
    throw PlatformError(QStringLiteral("Cannot save file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(m_path), reason));
}

void AtomicFileWriter::keepOwnerAndMode()
{
#ifdef Q_OS_UNIX
    // QSaveFile copies permissions through QFileInfo, which mixes in what the
    // current user may do (root would turn 0444 into 0644); copy the mode exactly.
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return;
    const int fd = m_file.handle();
    // Best effort: only root may give the file back to its owner, others may at
    // least keep its group.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
            // The file becomes ours, as with any save by another user.
        }
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
        // FAT and many network mounts refuse modes; the save still stands.
    }
#endif
}

void writeFileAtomically(const QString& path, QByteArrayView data)
{
    AtomicFileWriter writer(path);
    writer.write(data);
    writer.commit();
}

} // namespace platform
