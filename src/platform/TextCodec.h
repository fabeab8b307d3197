// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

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

// The length of the valid UTF-8 sequence that starts s (n > 0 bytes left), or 0
// when none does: overlong forms, surrogates and code points past U+10FFFF are not
// valid.
int utf8SequenceLength(const unsigned char* s, qsizetype n);

inline bool isUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// How a text file was stored, so that a save writes it back the same way.
struct TextFormat
{
    enum class Encoding
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Utf32LE,
        Utf32BE,
        Windows1252,
        Legacy // any other code page, named by codec
    };
    enum class LineBreak
    {
        CRLF,
        LF,
        CR
    };

    TextFormat() = default;
    TextFormat(Encoding encoding, bool bom, LineBreak lineBreak, QByteArray codec = {})
        : encoding(encoding), bom(bom), lineBreak(lineBreak), codec(std::move(codec))
    {
    }

    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    // The style of the first line break in the file (the platform's for a new
    // document); the editor uses it for new lines. Existing breaks are never rewritten.
    LineBreak lineBreak = LineBreak::LF;
    // The code page of Legacy (an iconv name such as "SHIFT_JIS"); empty otherwise.
    QByteArray codec;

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

// Decodes the bytes of a text file, choosing its encoding in this order (the
// first that fits wins):
//  1. a BOM: UTF-32 LE/BE, UTF-16 LE/BE, UTF-8;
//  2. UTF-16 LE/BE without a BOM, when the first piece has a NUL in every other byte;
//  3. UTF-8, also when a few stray bytes break it (at most one for every four
//     valid multi-byte characters): those bytes go to the sink as they are;
//  4. the code page a statistical detector names for a bounded sample around the
//     first byte that is not UTF-8, when decoding with it gives every byte back;
//  5. Windows-1252, which holds any byte.
// Every byte is kept (NUL bytes, any mix of line breaks), so encoding with the
// returned format gives the same bytes back.
//
// The source is read chunk bytes at a time (a multiple of 4, at least 4), so the
// decoder itself holds a few chunks whatever the size. sink.reserve() is called
// once, first; when a choice turns out wrong part-way (broken UTF-8 or UTF-32, a
// code page that does not give its bytes back), sink.clear() is called and the
// source is rewound and decoded again with the next choice. After a throw the
// sink may hold part of the text: discard it.
//
// UTF-16 that is not well formed still comes back byte for byte: an unpaired
// surrogate is passed on in the 3-byte form UTF-8 would give it (ED A0..BF
// 80..BF), an odd last byte b as the overlong E0 80+(b>>6) 80+(b&3F). Neither is
// valid UTF-8, so they show as bad bytes in the editor and nothing else produces
// them; encodeText writes them back as they were.
TextFormat decodeText(ByteSource& source, Utf8Sink& sink, qsizetype chunk = DecodeChunkSize);

// The same for bytes already in memory: a small chunk puts many piece boundaries
// into a small input.
TextFormat decodeText(QByteArrayView bytes, Utf8Sink& sink, qsizetype chunk = DecodeChunkSize);

// Encodes UTF-8 text in the given format (BOM included). Text that the format's
// code page or UTF-32 cannot hold (or that is not valid UTF-8 there) is written as
// UTF-8 instead, without a BOM, and format is updated to say so: callers that must
// not change a file's encoding ask canEncode first. For UTF-16, bytes that are not
// UTF-8 (other than the forms decodeText makes) become U+FFFD. Code pages have no BOM.
QByteArray encodeText(QByteArrayView utf8, TextFormat& format);

// encodeText's work without the BOM and without the fallback, handed to consume a
// piece at a time so that no full second copy of the text is ever held (UTF-8 goes
// out as it stands). Returns false when the encoding cannot hold the text (some
// pieces may have gone out).
bool encodeTextInPieces(QByteArrayView utf8, const TextFormat& format,
                        const std::function<void(QByteArrayView piece)>& consume);
// The same for the encodings that need no codec name (Legacy without one fails).
bool encodeTextInPieces(QByteArrayView utf8, TextFormat::Encoding encoding,
                        const std::function<void(QByteArrayView piece)>& consume);

// The byte offset of the first character at or after from that format cannot
// hold (a byte that is not UTF-8 counts as one), or -1 when it holds them all.
qsizetype firstUnencodable(QByteArrayView utf8, const TextFormat& format, qsizetype from = 0);

// The encoding's name as the user sees it ("UTF-16 LE with BOM", "Windows-1252",
// "KOI8-R").
QString encodingName(const TextFormat& format);

// The format encodingName calls name (line break LF); none for a name it never gives.
std::optional<TextFormat> formatNamed(const QString& name);

// The encodings offered by name: to read a file as (BOMs are taken when present),
// or to save one in.
QStringList readableEncodingNames();
QStringList savableEncodingNames();

// The code pages offered (iconv names), in the order a list shows them.
const QList<QByteArray>& legacyCodecs();

// Decodes the bytes in the encoding the user named (as.encoding and as.codec);
// a BOM of that encoding at the start is taken as a BOM. Stray bytes in UTF-8 are
// kept whatever their number. Throws PlatformError when the bytes are not that
// encoding, or not all of them (decoding would change some).
TextFormat decodeTextAs(ByteSource& source, Utf8Sink& sink, const TextFormat& as,
                        qsizetype chunk = DecodeChunkSize);

// The BOM that starts a file in this format (empty when it has none).
QByteArrayView byteOrderMark(const TextFormat& format);

// The line break of this platform, for new documents.
TextFormat::LineBreak platformLineBreak();

} // namespace platform
