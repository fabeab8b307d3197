// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::PlatformError;
using platform::TextFormat;
using Encoding = TextFormat::Encoding;
using LineBreak = TextFormat::LineBreak;

// Tests reading, decoding, encoding and saving text files: readTextFile detects encoding, BOM and
// line break and hands the text as UTF-8 to a sink, while encodeText and writeTextFile turn it
// back into bytes and may change the format passed to them by reference. Fixtures on disk give the
// expected UTF-8 and byte-exact round trips. Generated content of about 17 MiB puts piece
// boundaries inside characters and CRLF pairs. Error cases check the PlatformError messages, and
// one case runs this executable again as a child that starts saving a large file and is killed, to
// show that the old file survives. init gives each test function and data row a fresh temporary
// folder, and cleanup removes it.
Q_DECLARE_METATYPE(platform::TextFormat)

namespace platform {
// QTest prints a TextFormat through this overload when a comparison fails, as the encoding name,
// an optional BOM note and the line break; the table is indexed by the enum value, so its order
// CRLF, LF, CR must follow the enum, and qstrdup is used because QTest frees the string with
// delete[].
char* toString(const TextFormat& format)
{
    static const char* const lineBreaks[] = {"CRLF", "LF", "CR"};
    const QByteArray text = encodingName(format).toUtf8() + (format.bom ? " with BOM, " : ", ") +
                            lineBreaks[int(format.lineBreak)];
    return qstrdup(text.constData());
}
} // namespace platform

namespace {

// Re-running this executable with this argument makes it a process that saves a
// large file and is killed while doing so.
const char SaveChildArgument[] = "--save-large-file-then-exit";
// ... with named temporary files, as on a file system without unnamed ones.
const char NamedTempArgument[] = "--named-temporary-files";

// Ends in CRLF; the killed-save case compares the target's size with this content's size to notice
// a write that is not atomic.
const QByteArray OldContent = "old content\r\n";

// Joins the fixture folder macro, the text subfolder and the given name.
QString fixture(const char* name)
{
    return QStringLiteral(NOTELOOM_FIXTURES "/text/") + QString::fromLatin1(name);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read ") + QFile::encodeName(path) + '>';
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails on an open error or a short write.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool isRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QStringList folderEntries(const QString& folder)
{
    // Hidden and system entries are listed too, so dot-prefixed temporary files left by a save are
    // seen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Records how the reader drives its sink, besides collecting the text.
class RecordingSink final : public platform::Utf8Sink
{
public:
    QByteArray bytes;
    int reserveCalls = 0;
    bool appendBeforeReserve = false;

    void reserve(qsizetype) override { ++reserveCalls; }
    void append(const char* data, qsizetype length) override
    {
        // Latches true when any append comes before the first reserve; later reserve calls do not
        // clear it.
        appendBeforeReserve = appendBeforeReserve || reserveCalls == 0;
        bytes.append(data, length);
    }
    void clear() override { bytes.clear(); }
};

int saveLargeFile(const QString& target)
{
    // About 100 MB of text saved as UTF-16: a 200 MB file, encoded as it is
    // written, which keeps the save going long enough to be caught in the middle.
    const QByteArray text = QByteArray("a line of a large document\n").repeated(4'000'000);
    TextFormat format{Encoding::Utf16LE, true, LineBreak::LF};
    try {
        platform::writeTextFile(target, text, format);
    } catch (const PlatformError&) {
        // The return value becomes the child's exit code through _Exit in the constructor.
        return 2;
    }
    return 0;
}

// Size of the largest file the child has open, or has created, next to the target
// (-1 if none): the writer's temporary file.
qint64 temporaryFileSize(qint64 pid, const QString& folder, const QString& targetName)
{
    // Starts at -1, so an empty temporary file, of size 0, still differs from finding no candidate
    // at all.
    qint64 largest = -1;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QList<QFileInfo> entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Any named file in the folder other than the target counts, which catches a named
        // temporary file.
        if (entry.fileName() != targetName)
            largest = std::max(largest, entry.size());
    }
#ifdef Q_OS_LINUX
    // On Linux the temporary file is unnamed (O_TMPFILE) until the final rename,
    // so it shows only among the writer's open files.
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds =
        QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        const QByteArray fdPath = QFile::encodeName(fdFolder + QLatin1Char('/') + fd);
        // readlink adds no terminating zero, so length alone says how much of the buffer is the
        // path; a failed or empty read skips the entry.
        char link[4096];
        const ssize_t length = ::readlink(fdPath.constData(), link, sizeof link);
        if (length <= 0)
            continue;
        const QString opened = QFile::decodeName(QByteArray(link, length));
        struct stat st;
        // The link text must lie inside the folder; stat on the /proc entry follows it to the open
        // file, so its size is read even when the file has no name.
        if (opened.startsWith(canonicalFolder + QLatin1Char('/')) &&
            QFileInfo(opened).fileName() != targetName && ::stat(fdPath.constData(), &st) == 0)
            largest = std::max<qint64>(largest, st.st_size);
    }
#else
    Q_UNUSED(pid);
#endif
    return largest;
}

} // namespace

class TextFileTest : public QObject
{
    Q_OBJECT

public:
    // A child started with SaveChildArgument saves the file named by the next argument and leaves
    // through _Exit, so it never runs any test.
    TextFileTest()
    {
        const QStringList arguments = QCoreApplication::arguments();
        const qsizetype at = arguments.indexOf(QLatin1String(SaveChildArgument));
        if (at >= 0) {
            if (arguments.contains(QLatin1String(NamedTempArgument)))
                platform::AtomicFileWriter::setUnnamedTempFilesForTesting(false);
            std::_Exit(saveLargeFile(arguments.value(at + 1)));
        }
    }

    // Q_ENUM lets the value serve as a data column and be printed by name.
    enum class ReadFailure
    {
        Missing,
        Folder,
        NoPermission,
        Pipe,
        ReadError
    };
    Q_ENUM(ReadFailure)

private Q_SLOTS:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void largeContent_data();
    void largeContent();
    void readErrors_data();
    void readErrors();
    void notEnoughMemory_data();
    void notEnoughMemory();

    void windows1252Fallback_data();
    void windows1252Fallback();
    void encodings_data();
    void encodings();
    void killedSaveKeepsOldFile_data();
    void killedSaveKeepsOldFile();

private:
    // Valid only between init and cleanup, while m_dir holds a folder.
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    std::optional<QTemporaryDir> m_dir;
};

void TextFileTest::init()
{
    // QTest calls init before every data row, so each row starts with an empty folder.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TextFileTest::cleanup()
{
    m_dir.reset();
}

void TextFileTest::roundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<QByteArray>("utf8");

    // Content with no line break is expected to report the platform's default break.
    const LineBreak none = platform::platformLineBreak();
    QTest::newRow("UTF-8, LF") << fixture("utf8-lf.txt")
                               << TextFormat{Encoding::Utf8, false, LineBreak::LF}
                               << QByteArray("Grüße, 世界 😀\nsecond line\n");
    QTest::newRow("UTF-8 with BOM, CRLF")
        << fixture("utf8-bom-crlf.txt") << TextFormat{Encoding::Utf8, true, LineBreak::CRLF}
        << QByteArray("Ünïcödé\r\nline two\r\n");
    QTest::newRow("UTF-16 LE") << fixture("utf16le-bom.txt")
                               << TextFormat{Encoding::Utf16LE, true, LineBreak::CRLF}
                               << QByteArray("Hello, 世界 😀\r\nbye\r\n");
    QTest::newRow("UTF-16 BE") << fixture("utf16be-bom.txt")
                               << TextFormat{Encoding::Utf16BE, true, LineBreak::LF}
                               << QByteArray("Grüße\nzwei 😀\n");
    // Every byte 0x80..0x9F, the five undefined ones as the C1 controls of the same value.
    QTest::newRow("Windows-1252") << fixture("windows1252.txt")
                                  << TextFormat{Encoding::Windows1252, false, LineBreak::CRLF}
                                  << QByteArray("cp1252: €"
                                                "\xC2\x81"
                                                "‚ƒ„…†‡ˆ‰Š‹Œ"
                                                "\xC2\x8D"
                                                "Ž"
                                                "\xC2\x8F\xC2\x90"
                                                "‘’“”•–—˜™š›œ"
                                                "\xC2\x9D"
                                                "žŸ café "
                                                "\xC2\xA0"
                                                "ÿ\r\n");
    QTest::newRow("CRLF") << fixture("crlf.txt")
                          << TextFormat{Encoding::Utf8, false, LineBreak::CRLF}
                          << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("mixed, CRLF first")
        << fixture("mixed-crlf-first.txt") << TextFormat{Encoding::Utf8, false, LineBreak::CRLF}
        << QByteArray("first\r\nsecond\nthird\rfourth");
    QTest::newRow("CR") << fixture("cr.txt") << TextFormat{Encoding::Utf8, false, LineBreak::CR}
                        << QByteArray("one\rtwo\rthree");
    // A CR with nothing after it still counts as a CR line break.
    QTest::newRow("CR as the last byte")
        << fixture("cr-at-end.txt") << TextFormat{Encoding::Utf8, false, LineBreak::CR}
        << QByteArray("no break until the end\r");
    // The explicit length keeps the NUL bytes, which the literal alone would cut at the first one.
    QTest::newRow("NUL bytes") << fixture("nul.txt")
                               << TextFormat{Encoding::Utf8, false, LineBreak::LF}
                               << QByteArray("a\0b\0\n\0end", 9);
    QTest::newRow("empty") << fixture("empty.txt") << TextFormat{Encoding::Utf8, false, none}
                           << QByteArray();
    QTest::newRow("UTF-16, odd last byte")
        << fixture("utf16le-odd-byte.txt") << TextFormat{Encoding::Utf16LE, true, LineBreak::LF}
        << QByteArray("hi\n\xE0\x81\x81");
    QTest::newRow("UTF-16, unpaired surrogates")
        << fixture("utf16be-lone-surrogates.txt") << TextFormat{Encoding::Utf16BE, true, none}
        << QByteArray("\xED\xA0\x80"
                      "a"
                      "\xED\xB0\x80"
                      "b"
                      "\xED\xA0\xBD");
    // A UTF-8 BOM followed by bytes that are not UTF-8 is read as Windows-1252: the BOM bytes
    // become three ordinary characters and bom is reported false.
    QTest::newRow("UTF-8 BOM, then invalid UTF-8")
        << fixture("utf8-bom-invalid.txt")
        << TextFormat{Encoding::Windows1252, false, LineBreak::LF} << QByteArray("ï»¿café\n");
}

void TextFileTest::roundTrip()
{
    QFETCH(QString, file);
    QFETCH(TextFormat, format);
    QFETCH(QByteArray, utf8);

    const QByteArray original = fileBytes(file);
    RecordingSink sink;
    // The format and the text must both match, and the sink must be reserved exactly once, before
    // anything is appended.
    const TextFormat read = platform::readTextFile(file, sink);
    QCOMPARE(read, format);
    QCOMPARE(sink.bytes, utf8);
    QCOMPARE(sink.reserveCalls, 1);
    QVERIFY(!sink.appendBeforeReserve);

    // encodeText takes the format by reference and may change it, so it works on a copy, which is
    // then checked to be unchanged.
    TextFormat encoded = read;
    QCOMPARE(platform::encodeText(sink.bytes, encoded), original);
    QCOMPARE(encoded, read);

    TextFormat saved = read;
    // Saving must reproduce the fixture byte for byte, and the format must come back unchanged.
    platform::writeTextFile(path("copy"), sink.bytes, saved);
    QCOMPARE(fileBytes(path("copy")), original);
    QCOMPARE(saved, read);
}

// Content big enough to be read and written in many pieces. The sizes are chosen so
// that every power-of-two offset from 64 KiB to 16 MiB cuts a character in two.
void TextFileTest::largeContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<QByteArray>("utf8");

    // 17 << 20 is 17,825,792 bytes.
    const qsizetype size = qsizetype(17) << 20;
    const LineBreak none = platform::platformLineBreak();

    // With 3-byte euro signs, offset 65,536 = 3 × 21,845 + 1 falls one byte into a character.
    const QByteArray euros = QByteArray("€").repeated(size / 3);
    QTest::newRow("UTF-8, one line of 3-byte characters")
        << euros << TextFormat{Encoding::Utf8, false, none} << euros;

    const QByteArray emoji = "a" + QByteArray("😀").repeated(size / 4) + "\n";
    QTest::newRow("UTF-8, 4-byte characters")
        << emoji << TextFormat{Encoding::Utf8, false, LineBreak::LF} << emoji;

    // After the two BOM bytes each pair takes four bytes, so offset 65,536 lies (65,536 − 2) mod 4
    // = 2 bytes into a pair.
    QTest::newRow("UTF-16 LE, surrogate pairs")
        << QByteArray("\xFF\xFE" + QByteArray("\x3D\xD8\x00\xDE", 4).repeated(size / 4))
        << TextFormat{Encoding::Utf16LE, true, none} << QByteArray("😀").repeated(size / 4);

    // The expected text is the UTF-8 emoji row with its final LF replaced by CRLF.
    QTest::newRow("UTF-16 BE, surrogate pairs after one unit")
        << QByteArray("\xFE\xFF" + QByteArray("\x00\x61", 2) +
                      QByteArray("\xD8\x3D\xDE\x00", 4).repeated(size / 4) +
                      QByteArray("\x00\r\x00\n", 4))
        << TextFormat{Encoding::Utf16BE, true, LineBreak::CRLF}
        << QByteArray(emoji.chopped(1) + "\r\n");

    // Valid UTF-8 up to one stray last byte: UTF-8, the byte kept as it is.
    QTest::newRow("UTF-8 with a stray byte at the end")
        << QByteArray(QByteArray("aé\n").repeated(size / 4) + "\x80")
        << TextFormat{Encoding::Utf8, false, LineBreak::LF}
        << QByteArray(QByteArray("aé\n").repeated(size / 4) + "\x80");
    // ASCII for megabytes, then Windows-1252: read again from the start.
    QTest::newRow("Windows-1252 found at the end")
        << QByteArray(
               QByteArray("ab\n").repeated(size / 4) +
               QByteArray("d\xE9j\xE0 vu, c\x9Cur, fa\xE7" "ade, No\xEBl \x97 10 \x80 ").repeated(40))
        << TextFormat{Encoding::Windows1252, false, LineBreak::LF}
        << QByteArray(QByteArray("ab\n").repeated(size / 4) +
                      QByteArray("déjà vu, cœur, façade, Noël — 10 € ").repeated(40));

    // A CR as the last byte of one piece and its LF as the first of the next.
    for (int bits = 16; bits <= 22; ++bits) {
        // The CR is the byte at offset 2^bits − 1 and the LF the byte at 2^bits; for bits 16 the
        // CR sits at 65,535 and the LF at 65,536.
        const QByteArray content = QByteArray((qsizetype(1) << bits) - 1, 'x') + "\r\nx";
        QTest::addRow("CRLF across offset 2^%d", bits)
            << content << TextFormat{Encoding::Utf8, false, LineBreak::CRLF} << content;
    }
}

void TextFileTest::largeContent()
{
    QFETCH(QByteArray, content);
    QFETCH(TextFormat, format);
    QFETCH(QByteArray, utf8);

    QVERIFY(writeBytes(path("large.txt"), content));
    RecordingSink sink;
    // The reported format must equal the row's; the saved copy must then match the generated
    // content byte for byte.
    QCOMPARE(platform::readTextFile(path("large.txt"), sink), format);
    QVERIFY(sink.bytes == utf8);
    QCOMPARE(sink.reserveCalls, 1);
    QVERIFY(!sink.appendBeforeReserve);

    TextFormat saved = format;
    platform::writeTextFile(path("copy.txt"), sink.bytes, saved);
    QVERIFY(fileBytes(path("copy.txt")) == content);
    QCOMPARE(saved, format);
}

void TextFileTest::readErrors_data()
{
    QTest::addColumn<ReadFailure>("failure");
    QTest::newRow("missing file") << ReadFailure::Missing;
    QTest::newRow("a folder") << ReadFailure::Folder;
    QTest::newRow("no read permission") << ReadFailure::NoPermission;
#ifdef Q_OS_UNIX
    QTest::newRow("a named pipe") << ReadFailure::Pipe;
#endif
#ifdef Q_OS_LINUX
    QTest::newRow("read error") << ReadFailure::ReadError;
#endif
}

void TextFileTest::readErrors()
{
    QFETCH(ReadFailure, failure);

    // Every failure uses this path except the read error, which swaps in another file.
    QString file = path("file.txt");
    switch (failure) {
    case ReadFailure::Missing:
        break;
    case ReadFailure::Folder:
        QVERIFY(QDir().mkdir(file));
        break;
    case ReadFailure::NoPermission:
        if (isRoot())
            QSKIP("root may read any file");
        // Write-only for the owner, so only reading is refused.
        QVERIFY(writeBytes(file, "secret"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        break;
    case ReadFailure::Pipe:
#ifdef Q_OS_UNIX
        // Opening it would wait for a writer forever.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif
        break;
    case ReadFailure::ReadError:
        // A regular file whose first bytes (address 0 of this process) cannot be read.
        file = QStringLiteral("/proc/self/mem");
        break;
    }

    // Both readers: the one that decodes text and the one that takes the bytes as they are.
    for (const bool decoding : {true, false}) {
        try {
            RecordingSink sink;
            if (decoding)
                platform::readTextFile(file, sink);
            else
                platform::readFileBytes(file);
            // QFAIL returns from the test, so reaching it means the reader did not throw.
            QFAIL("no PlatformError");
        } catch (const PlatformError& error) {
            const QString native = QDir::toNativeSeparators(file);
            const QString message = error.message();
            // The message quotes the path written with native separators.
            QVERIFY2(message.contains(QLatin1Char('"') + native + QLatin1Char('"')),
                     qPrintable(message));
            // The reason follows the name.
            QVERIFY2(message.size() > message.indexOf(native) + native.size() + 3,
                     qPrintable(message));
        }
    }
}

// A file that cannot fit into memory is refused before any of it is read, with
// the usual kind of message, and so is one whose text runs out of memory on the way.
void TextFileTest::notEnoughMemory_data()
{
    QTest::addColumn<bool>("hugeFile");
    QTest::newRow("file larger than the memory") << true;
    QTest::newRow("memory runs out while reading") << false;
}

void TextFileTest::notEnoughMemory()
{
    QFETCH(bool, hugeFile);

    const QString file = path("big.txt");
    QVERIFY(writeBytes(file, "some text\n"));
    if (hugeFile) {
        // 8 TiB without a byte on the disk.
        if (!QFile::resize(file, qint64(8) << 40))
            QSKIP("the file system cannot hold a sparse file that large");
    }
    // Both rows expect this same message, whether the size is refused up front or the sink runs
    // out of memory.
    const QString expected = QStringLiteral("Cannot open file \"%1\". Not enough memory")
                                 .arg(QDir::toNativeSeparators(file));

    // Runs out of memory at the first piece of text, as a full editor would.
    class OutOfMemorySink final : public platform::Utf8Sink
    {
    public:
        bool appended = false;
        void reserve(qsizetype) override {}
        void append(const char*, qsizetype) override
        {
            appended = true;
            // Throws from inside the reader, so the test can check it is turned into a
            // PlatformError instead of escaping as std::bad_alloc.
            throw std::bad_alloc();
        }
        void clear() override {}
    };
    OutOfMemorySink sink;
    try {
        platform::readTextFile(file, sink);
        QFAIL("no PlatformError");
    } catch (const PlatformError& error) {
        QCOMPARE(error.message(), expected);
    } catch (const std::bad_alloc&) {
        QFAIL("std::bad_alloc instead of PlatformError");
    }
    // For the huge file the reader must refuse before any text reaches the sink; for the small one
    // it must have got that far.
    QCOMPARE(sink.appended, !hugeFile);

    // readFileBytes takes no sink, so only the size refusal applies to it.
    if (hugeFile) {
        try {
            platform::readFileBytes(file);
            QFAIL("no PlatformError");
        } catch (const PlatformError& error) {
            QCOMPARE(error.message(), expected);
        }
    }
}

void TextFileTest::windows1252Fallback_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");

    // Encoding as Windows-1252 keeps that encoding when every character has a byte and falls back
    // to UTF-8 otherwise, and the format reports which one was used.
    QTest::newRow("representable")
        << QByteArray("€ café\r\n") << QByteArray("\x80 caf\xE9\r\n") << Encoding::Windows1252;
    QTest::newRow("undefined byte as its C1 control")
        << QByteArray("\xC2\x81\xC2\x9D") << QByteArray("\x81\x9D") << Encoding::Windows1252;
    QTest::newRow("snowman") << QByteArray("€ ☃\n") << QByteArray("€ ☃\n") << Encoding::Utf8;
    // 0x80 is the euro sign, so U+0080 has no byte.
    QTest::newRow("U+0080") << QByteArray("x\xC2\x80") << QByteArray("x\xC2\x80") << Encoding::Utf8;
    // Text that is not valid UTF-8 is passed on as it stands under the UTF-8 encoding.
    QTest::newRow("not UTF-8") << QByteArray("a\xFF") << QByteArray("a\xFF") << Encoding::Utf8;
}

void TextFileTest::windows1252Fallback()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);

    const TextFormat expected{encoding, false, LineBreak::CRLF};
    TextFormat encoded{Encoding::Windows1252, false, LineBreak::CRLF};
    QCOMPARE(platform::encodeText(utf8, encoded), bytes);
    QCOMPARE(encoded, expected);

    TextFormat saved{Encoding::Windows1252, false, LineBreak::CRLF};
    platform::writeTextFile(path("saved.txt"), utf8, saved);
    QCOMPARE(fileBytes(path("saved.txt")), bytes);
    QCOMPARE(saved, expected);
    // Only the saved file remains; no temporary file is left beside it.
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("saved.txt")});

    // Refusing to convert leaves the file and the format as they were.
    TextFormat refused{Encoding::Windows1252, false, LineBreak::CRLF};
    const QByteArray more = utf8 + '!';
    // With Conversion::Refuse the save returns false instead of falling back, leaving the file as
    // it was.
    const bool written =
        platform::writeTextFile(path("saved.txt"), more, refused, platform::Conversion::Refuse);
    QCOMPARE(written, encoding == Encoding::Windows1252);
    QCOMPARE(fileBytes(path("saved.txt")), written ? QByteArray(bytes + '!') : bytes);
    // The encoding stays Windows-1252 in both outcomes.
    QCOMPARE(refused.encoding, Encoding::Windows1252);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("saved.txt")});
}

void TextFileTest::encodings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("bom");
    // A character the encoding has no bytes for (empty: it holds every one).
    QTest::addColumn<QString>("foreign");

    const QString snowman = QStringLiteral("\u2603");
    // Legacy rows are named after their fixture files, and codec is the name the reader is
    // expected to report.
    const auto legacy = [&](const char* name, const char* codec, const QString& foreign) {
        QTest::newRow(name) << QString::fromLatin1(name) << Encoding::Legacy << QByteArray(codec)
                            << false << foreign;
    };
    legacy("shift_jis", "SHIFT_JIS", snowman);
    legacy("euc_jp", "EUC-JP", snowman);
    // This encoding holds every character, so no foreign one is tried.
    legacy("gb18030", "GB18030", QString());
    legacy("big5", "BIG5", snowman);
    legacy("euc_kr", "UHC", snowman);
    legacy("koi8_r", "KOI8-R", snowman);
    legacy("windows_1251", "WINDOWS-1251", snowman);
    legacy("iso_8859_2", "ISO-8859-2", snowman);
    legacy("windows_1250", "WINDOWS-1250", snowman);
    // Both code pages give this text the same bytes.
    legacy("windows_1253", "ISO-8859-7", snowman);
    legacy("windows_1255", "WINDOWS-1255", snowman);
    legacy("windows_1256", "WINDOWS-1256", snowman);
    legacy("tis_620", "TIS-620", snowman);
    // Unicode rows report no codec and hold every character.
    const auto unicode = [](const char* name, Encoding encoding, bool bom) {
        QTest::newRow(name) << QString::fromLatin1(name) << encoding << QByteArray() << bom
                            << QString();
    };
    QTest::newRow("windows_1252") << QStringLiteral("windows_1252") << Encoding::Windows1252
                                  << QByteArray() << false << snowman;
    unicode("utf8_stray", Encoding::Utf8, false);
    unicode("utf16le_nobom", Encoding::Utf16LE, false);
    unicode("utf16be_nobom", Encoding::Utf16BE, false);
    unicode("utf32le_bom", Encoding::Utf32LE, true);
    unicode("utf32be_bom", Encoding::Utf32BE, true);
}

// Each fixture shows its text, saves byte for byte, takes a typed character as
// Python's codecs would write it, and refuses a character it cannot hold.
void TextFileTest::encodings()
{
    QFETCH(QString, name);
    QFETCH(Encoding, encoding);
    QFETCH(QByteArray, codec);
    QFETCH(bool, bom);
    QFETCH(QString, foreign);

    const QString base = QStringLiteral(NOTELOOM_FIXTURES "/encodings/") + name;
    const QByteArray original = fileBytes(base + QStringLiteral(".txt"));
    const QByteArray shown = fileBytes(base + QStringLiteral(".utf8"));

    // A small chunk puts piece boundaries inside characters and escape runs.
    for (const qsizetype chunk : {qsizetype(4), qsizetype(64), platform::DecodeChunkSize}) {
        platform::ByteArraySink sink;
        const TextFormat format = platform::decodeText(original, sink, chunk);
        QCOMPARE(format.encoding, encoding);
        QCOMPARE(format.codec, codec);
        QCOMPARE(format.bom, bom);
        QCOMPARE(sink.bytes, shown);
    }

    TextFormat format;
    // readTextFileToUtf8 fills in format, and the saves below reuse it.
    const QByteArray text = platform::readTextFileToUtf8(base + QStringLiteral(".txt"), &format);
    // With nothing changed, a save that refuses conversion must still succeed and give the fixture
    // bytes back.
    QVERIFY(platform::writeTextFile(path("untouched"), text, format, platform::Conversion::Refuse));
    QCOMPARE(fileBytes(path("untouched")), original);

    // The first non-ASCII character typed at the start of the last line.
    const QString chars = QString::fromUtf8(text);
    const auto first = std::find_if(chars.begin(), chars.end(), [](QChar c) {
        // Skips the BOM character and replacement characters, which stand for no typed character.
        return c.unicode() > 0x7F && c != QChar(0xFEFF) && c != QChar::ReplacementCharacter;
    });
    QVERIFY(first != chars.end());
    const QByteArray typed = QString(*first).toUtf8();
    // Searching from the byte before the last skips a trailing newline, so this finds the start of
    // the last line; with no newline at all it gives 0.
    const qsizetype lastLine = text.lastIndexOf('\n', text.size() - 2) + 1;
    QByteArray edited = text;
    edited.insert(lastLine, typed);
    QVERIFY(platform::writeTextFile(path("edited"), edited, format, platform::Conversion::Refuse));
    // The .edited fixture holds the bytes expected after the insertion.
    QCOMPARE(fileBytes(path("edited")), fileBytes(base + QStringLiteral(".edited")));
    QCOMPARE(format.encoding, encoding);

    if (foreign.isEmpty())
        return;
    QByteArray converting = edited;
    converting.insert(lastLine, foreign.toUtf8());
    // The first unencodable character is the foreign one just inserted at lastLine; searching from
    // just after it finds none.
    QCOMPARE(platform::firstUnencodable(converting, format), lastLine);
    QCOMPARE(platform::firstUnencodable(converting, format, lastLine + foreign.toUtf8().size()),
             qsizetype(-1));
    QVERIFY(
        !platform::writeTextFile(path("edited"), converting, format, platform::Conversion::Refuse));
    QCOMPARE(fileBytes(path("edited")), fileBytes(base + QStringLiteral(".edited")));
    QCOMPARE(format.encoding, encoding);
}

void TextFileTest::killedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed temporary file") << true;
    QTest::newRow("named temporary file") << false;
}

// A save killed half-way leaves the old file as it was; what it leaves beside the
// file goes with the next save.
void TextFileTest::killedSaveKeepsOldFile()
{
    QFETCH(bool, unnamed);

    QDir folder(m_dir->path());
    QVERIFY(folder.mkdir(QStringLiteral("save")) && folder.mkdir(QStringLiteral("tmp")));
    const QString target = path("save/target.txt");
    QVERIFY(writeBytes(target, OldContent));

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // The offscreen platform lets the child start without a display.
    QStringList arguments{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                          QLatin1String(SaveChildArgument), target};
    if (!unnamed)
        arguments.append(QLatin1String(NamedTempArgument));
    child.setArguments(arguments);
    // ForwardedChannels shows the child's output among the test's own.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child's own test folders then go with ours, although it never cleans up.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), path("tmp"));
    child.setProcessEnvironment(environment);
    child.start();
    QVERIFY(child.waitForStarted());

    // Wait until the temporary file holds data (or, were the save not atomic, the
    // target changes), then kill the writer there and then.
    QElapsedTimer timer;
    timer.start();
    // Polls about once a millisecond until the temporary file holds data or the target's size
    // changes, stopping early if the child ends or two minutes pass.
    while (temporaryFileSize(child.processId(), path("save"), QStringLiteral("target.txt")) <= 0 &&
           QFileInfo(target).size() == OldContent.size()) {
        if (child.waitForFinished(1) || timer.hasExpired(120'000))
            break;
    }
    // If the save had already finished, no interruption can be tested and the case fails here.
    QVERIFY2(child.state() == QProcess::Running, "the save ended before it could be interrupted");
    child.kill();
    QVERIFY(child.waitForFinished(60'000));
    // A killed child is reported as a crash exit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(fileBytes(target), OldContent);

    QStringList left = folderEntries(path("save"));
    left.removeOne(QStringLiteral("target.txt"));
    // An unnamed temporary file leaves nothing behind; a named one leaves exactly one dot-prefixed
    // file named after the target with a six-character suffix.
    if (unnamed) {
        QCOMPARE(left, QStringList());
    } else {
        QCOMPARE(left.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.target\\.txt\\.noteloom-[A-Za-z0-9]{6}$"))
                     .match(left.first())
                     .hasMatch(),
                 qPrintable(left.first()));
    }
    TextFormat format;
    // A default format is enough here; what matters is that this save also removes the leftover,
    // so only the target remains.
    platform::writeTextFile(target, "saved again\n", format);
    QCOMPARE(fileBytes(target), QByteArray("saved again\n"));
    QCOMPARE(folderEntries(path("save")), QStringList{QStringLiteral("target.txt")});
}

NOTELOOM_TEST_MAIN(TextFileTest)
#include "tst_textfile.moc"
