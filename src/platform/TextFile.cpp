// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <new>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysinfo.h>
#endif

namespace platform {

namespace {

using Encoding = TextFormat::Encoding;

[[noreturn]] void failOpen(const QString& path, const QString& reason)
{
    throw PlatformError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void failForMemory(const QString& path)
{
    failOpen(path, QStringLiteral("Not enough memory"));
}

// The most this process could ever hold: the machine's memory and swap, or its
// address space where that is limited. A file larger than this is refused before
// the first byte, rather than after filling the memory.
qint64 memoryLimit()
{
    qint64 limit = std::numeric_limits<qint64>::max();
#ifdef Q_OS_LINUX
    struct sysinfo info;
    if (::sysinfo(&info) == 0 && info.totalram > 0)
        limit = qint64(info.totalram + info.totalswap) * qint64(info.mem_unit);
#endif
#ifdef Q_OS_UNIX
    rlimit space;
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        limit = std::min(limit, qint64(space.rlim_cur));
#endif
    return limit;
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
        if (m_file.size() > memoryLimit())
            failForMemory(path);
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

} // namespace

TextFormat readTextFile(const QString& path, Utf8Sink& sink)
{
    InputFile file(path);
    try {
        return decodeText(file, sink);
    } catch (const std::bad_alloc&) {
        failForMemory(path);
    }
}

TextFormat readTextFileAs(const QString& path, Utf8Sink& sink, const TextFormat& as)
{
    InputFile file(path);
    try {
        return decodeTextAs(file, sink, as);
    } catch (const std::bad_alloc&) {
        failForMemory(path);
    }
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
    try {
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        bytes.truncate(file.read(bytes.data(), bytes.size()));
        // On to the real end: the file may have grown, and some files (as in
        // /proc) give no size at all.
        if (bytes.size() == size) {
            char piece[65536];
            while (const qsizetype got = file.read(piece, sizeof piece))
                bytes.append(piece, got);
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        failForMemory(path);
    }
}

QByteArray readTextFileToUtf8(const QString& path, TextFormat* format)
{
    ByteArraySink sink;
    const TextFormat read = readTextFile(path, sink);
    if (format)
        *format = read;
    return std::move(sink.bytes);
}

bool writeTextFile(const QString& path, QByteArrayView utf8, TextFormat& format,
                   Conversion conversion, const TextFrame& frame)
{
    // One whole write in the format as; false, with nothing written, when its
    // encoding cannot hold the text (the unfinished temporary file goes with
    // the writer).
    const auto write = [&](const TextFormat& as) {
        AtomicFileWriter writer(path, frame.newFile);
        writer.write(frame.header);
        const QByteArrayView bom = byteOrderMark(as);
        writer.write(bom);
        qint64 written = bom.size();
        const auto put = [&](QByteArrayView piece) {
            writer.write(piece);
            written += piece.size();
        };
        if (as.encoding == Encoding::Utf8)
            put(utf8);
        else if (!encodeTextInPieces(utf8, as, put))
            return false;
        if (frame.trailer)
            writer.write(frame.trailer(written));
        writer.commit();
        return true;
    };
    if (write(format))
        return true;
    if (conversion == Conversion::Refuse)
        return false;
    TextFormat utf8Format = format;
    utf8Format.encoding = Encoding::Utf8;
    utf8Format.bom = false;
    utf8Format.codec.clear();
    write(utf8Format);
    format = utf8Format;
    return true;
}

} // namespace platform
