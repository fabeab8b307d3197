// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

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

// Receives decoded text as UTF-8, in pieces, as it is decoded.
class Utf8Sink
{
public:
    virtual ~Utf8Sink() = default;
    // Called once before the first append with the expected UTF-8 size (a hint).
    virtual void reserve(qsizetype bytes) = 0;
    virtual void append(const char* data, qsizetype length) = 0;
    // Throw away everything appended so far (the decoder changed its mind about the encoding).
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

// Where the decoder takes its bytes from, a piece at a time (a file, or memory).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The whole size as far as known, to size the sink.
    virtual qint64 size() const = 0;
    // Fills up to max bytes; fewer only at the end. Throws when the bytes cannot be had.
    virtual qsizetype read(char* buffer, qsizetype max) = 0;
    // Back to the first byte.
    virtual void rewind() = 0;
};

inline constexpr qsizetype DecodeChunkSize = qsizetype(1) << 20;

// Decodes the bytes of a text file: a BOM picks UTF-8 or UTF-16 LE/BE; otherwise
// valid UTF-8 is UTF-8 and anything else is Windows-1252. Every byte is kept (NUL
// bytes, any mix of line breaks), so encoding with the returned format gives the
// same bytes back.
//
// The source is read chunk bytes at a time (made even, at least 4), so the decoder
// itself holds a few chunks whatever the size. sink.reserve() is called once,
// first; when an invalid UTF-8 sequence turns up late, sink.clear() is called and
// the source is rewound and decoded again as Windows-1252. After a throw the sink
// may hold part of the text: discard it.
//
// A UTF-8 BOM followed by invalid UTF-8 is Windows-1252 without a BOM (the BOM's
// bytes are text then). UTF-16 that is not well formed still comes back byte for
// byte: an unpaired surrogate is passed on in the 3-byte form UTF-8 would give it
// (ED A0..BF 80..BF), an odd last byte b as the overlong E0 80+(b>>6) 80+(b&3F).
// Neither is valid UTF-8, so they show as bad bytes in the editor and nothing else
// produces them; encodeText writes them back as they were.
TextFormat decodeText(ByteSource& source, Utf8Sink& sink, qsizetype chunk = DecodeChunkSize);

// The same for bytes already in memory: a small chunk puts many piece boundaries
// into a small input.
TextFormat decodeText(QByteArrayView bytes, Utf8Sink& sink, qsizetype chunk = DecodeChunkSize);

// Encodes UTF-8 text in the given format (BOM included). Text that Windows-1252
// cannot hold (or that is not valid UTF-8) is written as UTF-8 instead, without a
// BOM, and format is updated to say so. For UTF-16, bytes that are not UTF-8 (other
// than the forms decodeText makes) become U+FFFD. Windows-1252 has no BOM.
QByteArray encodeText(QByteArrayView utf8, TextFormat& format);

// encodeText's work without the BOM and without the fallback, handed to consume a
// piece at a time so that no full second copy of the text is ever held (UTF-8 goes
// out as it stands). Returns false when Windows-1252 cannot hold the text (some
// pieces may have gone out).
bool encodeTextInPieces(QByteArrayView utf8, TextFormat::Encoding encoding,
                        const std::function<void(QByteArrayView piece)>& consume);

// The BOM that starts a file in this format (empty when it has none).
QByteArrayView byteOrderMark(const TextFormat& format);

// The line break of this platform, for new documents.
TextFormat::LineBreak platformLineBreak();

} // namespace platform
