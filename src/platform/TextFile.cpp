#include "platform/TextFile.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

using Encoding = TextFormat::Encoding;

[[noreturn]] void failOpen(const QString& path, const QString& reason)
{
    throw PlatformError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

// A file opened for reading, refusing what is not a regular file.
class InputFile final : public ByteSource
{
public:
    explicit InputFile(const QString& path) : m_file(path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            failOpen(path, QStringLiteral("It is a folder, not a file"));
        // A pipe or a device could block forever or never end.
        if (info.exists() && !info.isFile())
            failOpen(path, QStringLiteral("It is not a regular file"));
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            failOpen(path, m_file.errorString());
    }

    qint64 size() const override { return m_file.size(); }

    qsizetype read(char* buffer, qsizetype max) override
    {
        qsizetype total = 0;
        while (total < max) {
            const qint64 got = m_file.read(buffer + total, max - total);
            if (got < 0)
                failRead();
            if (got == 0)
                break;
            total += qsizetype(got);
        }
        return total;
    }

    void rewind() override
    {
        if (!m_file.seek(0))
            failRead();
    }

private:
    [[noreturn]] void failRead()
    {
        throw PlatformError(
            QStringLiteral("Cannot read file \"%1\". %2")
                .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
    }

    QFile m_file;
};

[[noreturn]] void failSave(const QString& path, const QString& reason)
{
    throw PlatformError(
        QStringLiteral("Cannot save file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

// ---------------------------------------------------------------------------
// Atomic replace

class AtomicWriter
{
public:
    explicit AtomicWriter(const QString& path) : m_path(path), m_file(path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            failSave(path, QStringLiteral("It is a folder, not a file"));
        // The rename would succeed, but a read-only file says "do not change me".
        if (info.exists() && !info.isWritable())
            failSave(path, qt_error_string(EACCES));
        // No direct-write fallback: a save that cannot be atomic fails instead.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            failSave(path, m_file.errorString());
        keepOwnerAndMode();
    }

    void write(const char* data, qsizetype length)
    {
        while (length > 0) {
            const qint64 written = m_file.write(data, length);
            if (written <= 0)
                failSave(m_path, m_file.errorString());
            data += written;
            length -= qsizetype(written);
        }
    }

    void write(QByteArrayView data) { write(data.data(), data.size()); }

    void commit()
    {
#ifdef Q_OS_UNIX
        // QSaveFile::commit() syncs as well but ignores a failure, and a failure
        // here must stop the rename: the old file is the only good copy then.
        if (::fsync(m_file.handle()) != 0)
            failSave(m_path, qt_error_string(errno));
#endif
        if (!m_file.commit())
            failSave(m_path, m_file.errorString());
#ifdef Q_OS_UNIX
        syncFolder();
#endif
    }

private:
    void keepOwnerAndMode()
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
            if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
                ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
                // The file becomes ours, as with any save by another user.
            }
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0) {
            // FAT and many network mounts refuse modes; the save still stands.
        }
#endif
    }

#ifdef Q_OS_UNIX
    // Makes the rename itself durable; failure only costs durability, not data.
    void syncFolder()
    {
        const QString folder = QFileInfo(QFileInfo(m_path).canonicalFilePath()).absolutePath();
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        ::fsync(fd);
        ::close(fd);
    }
#endif

    QString m_path;
    QSaveFile m_file;
};

} // namespace

TextFormat readTextFile(const QString& path, Utf8Sink& sink)
{
    InputFile file(path);
    return decodeText(file, sink);
}

bool fileStartsWith(const QString& path, QByteArrayView prefix)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray head = file.read(prefix.size());
    return head == prefix;
}

QByteArray readFileBytes(const QString& path)
{
    InputFile file(path);
    const qint64 size = file.size();
    if (size >= qint64(std::numeric_limits<qsizetype>::max() / 2))
        failOpen(path, QStringLiteral("The file is too large"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    bytes.truncate(file.read(bytes.data(), bytes.size()));
    return bytes;
}

QByteArray readTextFileToUtf8(const QString& path, TextFormat* format)
{
    ByteArraySink sink;
    const TextFormat read = readTextFile(path, sink);
    if (format)
        *format = read;
    return std::move(sink.bytes);
}

void writeFileAtomically(const QString& path, QByteArrayView data)
{
    AtomicWriter writer(path);
    writer.write(data);
    writer.commit();
}

void writeTextFile(const QString& path, QByteArrayView utf8, TextFormat& format)
{
    if (format.encoding != Encoding::Utf8) {
        AtomicWriter writer(path);
        writer.write(byteOrderMark(format));
        if (encodeTextInPieces(utf8, format.encoding,
                               [&](QByteArrayView piece) { writer.write(piece); })) {
            writer.commit();
            return;
        }
        // Windows-1252 cannot hold the text: the unfinished temporary file goes
        // with the writer and the text is saved as UTF-8 instead.
    }
    TextFormat written = format;
    if (written.encoding != Encoding::Utf8) {
        written.encoding = Encoding::Utf8;
        written.bom = false;
    }
    AtomicWriter writer(path);
    writer.write(byteOrderMark(written));
    writer.write(utf8);
    writer.commit();
    format = written;
}

} // namespace platform
