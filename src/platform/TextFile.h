#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// Writes cp as UTF-8 at out (room for 4 bytes), returns the end of what it wrote.
inline char* putUtf8(char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

// How a text file was stored, so that a save writes it back the same way.
struct TextFormat
{
    enum class Encoding
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Windows1252
    };
    enum class LineBreak
    {
        CRLF,
        LF,
        CR
    };

    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    // The style of the first line break in the file (the platform's for a new
    // document); the editor uses it for new lines. Existing breaks are never rewritten.
    LineBreak lineBreak = LineBreak::LF;

    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// Receives decoded text as UTF-8, in pieces, as a file is read.
class Utf8Sink
{
public:
    virtual ~Utf8Sink() = default;
    // Called once before the first append with the expected UTF-8 size (a hint).
    virtual void reserve(qsizetype bytes) = 0;
    virtual void append(const char* data, qsizetype length) = 0;
    // Throw away everything appended so far (the reader changed its mind about the encoding).
    virtual void clear() = 0;
};

class ByteArraySink final : public Utf8Sink
{
public:
    QByteArray bytes;
    void reserve(qsizetype n) override { bytes.reserve(n); }
    void append(const char* data, qsizetype length) override { bytes.append(data, length); }
    void clear() override { bytes.clear(); }
};

// Reads the file at path: a BOM picks UTF-8 or UTF-16 LE/BE; otherwise valid UTF-8
// is UTF-8 and anything else is Windows-1252. Every byte of the file is kept (NUL
// bytes, any mix of line breaks), so a save with the returned format writes the
// same bytes back. Throws PlatformError with a message fit for the user when the
// file cannot be read (missing, a folder, not a regular file, no access, a read error).
//
// The file is read in pieces of about a megabyte, so the reader itself holds a few
// megabytes whatever the file size. sink.reserve() is called once, first; when an
// invalid UTF-8 sequence turns up late, sink.clear() is called and the file is read
// again as Windows-1252. After a throw the sink may hold part of the text: discard it.
//
// A UTF-8 BOM followed by invalid UTF-8 is Windows-1252 without a BOM (the BOM's
// bytes are text then). UTF-16 that is not well formed still comes back byte for
// byte: an unpaired surrogate is passed on in the 3-byte form UTF-8 would give it
// (ED A0..BF 80..BF), an odd last byte b as the overlong E0 80+(b>>6) 80+(b&3F).
// Neither is valid UTF-8, so they show as bad bytes in the editor and nothing else
// produces them; encodeText writes them back as they were.
TextFormat readTextFile(const QString& path, Utf8Sink& sink);

// The same decoding for bytes already in memory, chunk bytes at a time (made
// even, at least 4): a small chunk puts many piece boundaries into a small input.
TextFormat decodeText(QByteArrayView bytes, Utf8Sink& sink, qsizetype chunk = qsizetype(1) << 20);

// True when the file at path can be read and its first bytes are prefix.
bool fileStartsWith(const QString& path, QByteArrayView prefix);

// The whole file as it is, with readTextFile's checks and messages.
QByteArray readFileBytes(const QString& path);

// Convenience for small files and tests.
QByteArray readTextFileToUtf8(const QString& path, TextFormat* format = nullptr);

// Encodes UTF-8 text in the given format (BOM included). Text that Windows-1252
// cannot hold (or that is not valid UTF-8) is written as UTF-8 instead, without a
// BOM, and format is updated to say so. For UTF-16, bytes that are not UTF-8 (other
// than the forms readTextFile makes) become U+FFFD. Windows-1252 has no BOM.
QByteArray encodeText(QByteArrayView utf8, TextFormat& format);

// Replaces the file at path with data atomically: a temporary file in the same
// folder, flushed to disk, renamed over the target. The target's permissions are
// kept (its owner and group too where the system allows); a symbolic link is
// followed and its target replaced. A read-only file is refused. On failure the
// old file is untouched and PlatformError says why.
void writeFileAtomically(const QString& path, QByteArrayView data);

// Encodes and writes in one step (what saving a document does), without a second
// full copy of the text: UTF-8 is written as it stands, other encodings piece by
// piece. format is changed (to UTF-8, as encodeText does) only when the save succeeds.
void writeTextFile(const QString& path, QByteArrayView utf8, TextFormat& format);

// The line break of this platform, for new documents.
TextFormat::LineBreak platformLineBreak();

} // namespace platform
