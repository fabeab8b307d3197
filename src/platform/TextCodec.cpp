// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

using Encoding = TextFormat::Encoding;
using LineBreak = TextFormat::LineBreak;

// Big enough that the calls per piece cost nothing next to the copying, small
// enough that the encoder's buffer stays a few megabytes whatever the text size.
constexpr qsizetype EncodeChunkSize = qsizetype(1) << 20;

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LEBom[] = "\xFF\xFE";
constexpr char Utf16BEBom[] = "\xFE\xFF";

// Windows-1252 0x80..0x9F. The five bytes the code page leaves undefined map to the
// C1 control of the same value, so that every byte survives a load and save.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ---------------------------------------------------------------------------
// UTF-8 helpers

// Length of a UTF-8 sequence by its first byte and the allowed range of its second
// byte (which is what rules out overlong forms, surrogates and code points past U+10FFFF).
// Length 0 means the byte cannot start a sequence.
struct LeadByte
{
    int length;
    unsigned char low;
    unsigned char high;
};

LeadByte leadByte(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return {2, 0x80, 0xBF};
    if (c == 0xE0)
        return {3, 0xA0, 0xBF};
    if (c == 0xED)
        return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF)
        return {3, 0x80, 0xBF};
    if (c == 0xF0)
        return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3)
        return {4, 0x80, 0xBF};
    if (c == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

struct Utf8Scan
{
    qsizetype valid; // length of the prefix made of complete, valid sequences
    bool invalid;    // what follows is wrong, rather than cut off by the end of the buffer
};

Utf8Scan scanUtf8(const unsigned char* p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        // Text is mostly ASCII: skip it eight bytes at a time.
        while (n - i >= 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i == n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const LeadByte lead = leadByte(c);
        if (lead.length == 0)
            return {i, true};
        for (int k = 1; k < lead.length; ++k) {
            if (i + k == n)
                return {i, false};
            const unsigned char b = p[i + k];
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            if (b < low || b > high)
                return {i, true};
        }
        i += lead.length;
    }
    return {n, false};
}

// Decodes one valid sequence at p; returns its length, or 0 when p does not start one.
int nextCodePoint(const unsigned char* p, qsizetype n, char32_t& cp)
{
    const LeadByte lead = leadByte(p[0]);
    if (lead.length == 0 || n < lead.length || p[1] < lead.low || p[1] > lead.high)
        return 0;
    cp = p[0] & (0xFF >> (lead.length + 1));
    for (int k = 1; k < lead.length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    return lead.length;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// ---------------------------------------------------------------------------
// Decoding

// The source with the piece size the decoder works in.
class Input
{
public:
    Input(ByteSource& source, qsizetype chunk)
        : m_source(source), m_chunk(std::max<qsizetype>(4, chunk & ~qsizetype(1)))
    {
    }

    qint64 size() const { return m_source.size(); }
    // How much is read and decoded at a time: even, and at least 4, so that a UTF-8
    // sequence cut at the end fits and UTF-16 units are never cut.
    qsizetype chunk() const { return m_chunk; }
    qsizetype read(char* buffer, qsizetype max) { return m_source.read(buffer, max); }
    void rewind() { m_source.rewind(); }

private:
    ByteSource& m_source;
    qsizetype m_chunk;
};

class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(QByteArrayView bytes) : m_bytes(bytes) {}

    qint64 size() const override { return m_bytes.size(); }
    qsizetype read(char* buffer, qsizetype max) override
    {
        const qsizetype n = std::min(max, m_bytes.size() - m_pos);
        if (n > 0)
            std::memcpy(buffer, m_bytes.data() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    void rewind() override { m_pos = 0; }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// Passes decoded text to the sink and notes the first line break on the way.
class Output
{
public:
    explicit Output(Utf8Sink& sink) : m_sink(sink) {}

    void reserve(qsizetype bytes) { m_sink.reserve(bytes); }

    void append(const char* p, qsizetype n)
    {
        if (n == 0)
            return;
        if (m_state != State::Found)
            findLineBreak(p, n);
        m_sink.append(p, n);
    }

    void clear()
    {
        m_sink.clear();
        m_state = State::Searching;
    }

    LineBreak lineBreak() const
    {
        switch (m_state) {
        case State::Found:
            return m_lineBreak;
        case State::AfterCR:
            return LineBreak::CR;
        case State::Searching:
            break;
        }
        return platformLineBreak();
    }

private:
    enum class State
    {
        Searching,
        AfterCR,
        Found
    };

    void findLineBreak(const char* p, qsizetype n)
    {
        if (m_state == State::AfterCR) {
            found(p[0] == '\n' ? LineBreak::CRLF : LineBreak::CR);
            return;
        }
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(n)));
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(lf ? lf - p : n)));
        if (cr) {
            if (cr + 1 == p + n)
                m_state = State::AfterCR; // the LF may start the next piece
            else
                found(cr[1] == '\n' ? LineBreak::CRLF : LineBreak::CR);
        } else if (lf) {
            found(LineBreak::LF);
        }
    }

    void found(LineBreak lineBreak)
    {
        m_lineBreak = lineBreak;
        m_state = State::Found;
    }

    Utf8Sink& m_sink;
    State m_state = State::Searching;
    LineBreak m_lineBreak = LineBreak::LF;
};

// Windows-1252 from the start; buffer already holds the first n bytes.
void decodeWindows1252(Input& input, char* buffer, qsizetype n, Output& out)
{
    QByteArray decoded(3 * input.chunk(), Qt::Uninitialized);
    while (n > 0) {
        char* o = decoded.data();
        for (qsizetype i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(buffer[i]);
            if (c < 0x80)
                *o++ = char(c);
            else if (c < 0xA0)
                o = putUtf8(o, Cp1252High[c - 0x80]);
            else
                o = putUtf8(o, c);
        }
        out.append(decoded.constData(), o - decoded.constData());
        n = input.read(buffer, input.chunk());
    }
}

// UTF-16 after the BOM. Unpaired surrogates become the 3-byte form UTF-8 would give
// them (ED A0..BF xx), an odd last byte b becomes the overlong E0 80|b>>6 80|b&3F;
// neither is ever valid UTF-8, so encodeText can tell them apart and write them back.
void decodeUtf16(Input& input, char* buffer, qsizetype n, qsizetype start, bool bigEndian,
                 Output& out)
{
    QByteArray decoded(3 * input.chunk() / 2 + 8, Qt::Uninitialized);
    char16_t pendingHigh = 0;
    qsizetype pos = start;
    for (;;) {
        char* o = decoded.data();
        const auto* u = reinterpret_cast<const unsigned char*>(buffer);
        for (; pos + 1 < n; pos += 2) {
            const char16_t unit =
                bigEndian ? char16_t(u[pos] << 8 | u[pos + 1]) : char16_t(u[pos + 1] << 8 | u[pos]);
            if (pendingHigh) {
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    o = putUtf8(o, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) +
                                       (unit - 0xDC00));
                    pendingHigh = 0;
                    continue;
                }
                o = putUtf8(o, pendingHigh);
                pendingHigh = 0;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF)
                pendingHigh = unit;
            else
                o = putUtf8(o, unit);
        }
        // Keep an odd byte for the next read; the chunk size is even, so it fits.
        const bool oddByte = pos < n;
        if (oddByte)
            buffer[0] = buffer[pos];
        const qsizetype carried = oddByte ? 1 : 0;
        const qsizetype got = input.read(buffer + carried, input.chunk() - carried);
        if (got == 0) {
            if (pendingHigh)
                o = putUtf8(o, pendingHigh);
            if (oddByte) {
                const auto b = static_cast<unsigned char>(buffer[0]);
                *o++ = char(0xE0);
                *o++ = char(0x80 | (b >> 6));
                *o++ = char(0x80 | (b & 0x3F));
            }
            out.append(decoded.constData(), o - decoded.constData());
            return;
        }
        out.append(decoded.constData(), o - decoded.constData());
        n = carried + got;
        pos = 0;
    }
}

// UTF-8 from offset start; buffer holds the first n bytes. Returns false
// when the text turns out not to be UTF-8, after whatever was appended.
bool decodeUtf8(Input& input, char* buffer, qsizetype n, qsizetype start, Output& out)
{
    qsizetype pos = start;
    for (;;) {
        const auto* u = reinterpret_cast<const unsigned char*>(buffer);
        const Utf8Scan scan = scanUtf8(u + pos, n - pos);
        if (scan.invalid)
            return false;
        out.append(buffer + pos, scan.valid);
        // A sequence cut by the end of the buffer (at most 3 bytes) moves to its front.
        const qsizetype tail = n - pos - scan.valid;
        std::memmove(buffer, buffer + pos + scan.valid, size_t(tail));
        const qsizetype got = input.read(buffer + tail, input.chunk() - tail);
        if (got == 0)
            return tail == 0;
        n = tail + got;
        pos = 0;
    }
}

bool startsWith(const char* p, qsizetype n, const char* bom, qsizetype bomLength)
{
    return n >= bomLength && std::memcmp(p, bom, size_t(bomLength)) == 0;
}

// ---------------------------------------------------------------------------
// Encoding

// out must hold n bytes. Returns the end of the output, or nullptr when the text
// holds a character Windows-1252 has no byte for.
char* encodeWindows1252(const unsigned char* p, qsizetype n, char* out)
{
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            *out++ = char(p[i++]);
            continue;
        }
        char32_t cp = 0;
        const int length = nextCodePoint(p + i, n - i, cp);
        if (length == 0)
            return nullptr;
        i += length;
        if (cp >= 0xA0 && cp <= 0xFF) {
            *out++ = char(cp);
            continue;
        }
        const auto* hit = std::find(Cp1252High.begin(), Cp1252High.end(), cp);
        if (hit == Cp1252High.end())
            return nullptr;
        *out++ = char(0x80 + (hit - Cp1252High.begin()));
    }
    return out;
}

// out must hold 2 * n bytes. atEnd says the piece ends where the text ends, the one
// place an odd-byte marker from decodeUtf16 stands for a byte.
char* encodeUtf16(const unsigned char* p, qsizetype n, bool bigEndian, bool atEnd, char* out)
{
    const auto put = [&](char16_t unit) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        *out++ = bigEndian ? high : low;
        *out++ = bigEndian ? low : high;
    };
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            put(p[i++]);
            continue;
        }
        char32_t cp = 0;
        const int length = nextCodePoint(p + i, n - i, cp);
        if (length > 0) {
            if (cp >= 0x10000) {
                put(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
                put(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                put(char16_t(cp));
            }
            i += length;
        } else if (n - i >= 3 && p[i] == 0xED && p[i + 1] >= 0xA0 && isContinuation(p[i + 2])) {
            put(char16_t(0xD000 | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
            i += 3;
        } else if (atEnd && n - i == 3 && p[i] == 0xE0 && p[i + 1] >= 0x80 && p[i + 1] <= 0x83 &&
                   isContinuation(p[i + 2])) {
            *out++ = char(((p[i + 1] & 0x03) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            put(0xFFFD);
            ++i;
        }
    }
    return out;
}

} // namespace

TextFormat decodeText(ByteSource& source, Utf8Sink& sink, qsizetype chunk)
{
    Input input(source, chunk);
    QByteArray bufferStore(input.chunk(), Qt::Uninitialized);
    char* buffer = bufferStore.data();
    const qsizetype n = input.read(buffer, input.chunk());
    const qint64 size = std::max<qint64>(input.size(), n);

    TextFormat format;
    Output out(sink);

    const bool le = startsWith(buffer, n, Utf16LEBom, 2);
    if (le || startsWith(buffer, n, Utf16BEBom, 2)) {
        format.encoding = le ? Encoding::Utf16LE : Encoding::Utf16BE;
        format.bom = true;
        out.reserve(qsizetype((size - 2) / 2 * 3));
        decodeUtf16(input, buffer, n, 2, !le, out);
        format.lineBreak = out.lineBreak();
        return format;
    }

    const qsizetype start = startsWith(buffer, n, Utf8Bom, 3) ? 3 : 0;
    // Most files that are not UTF-8 show it within the first piece: decide before
    // reserving, so that the sink is sized for the right encoding.
    const Utf8Scan first =
        scanUtf8(reinterpret_cast<const unsigned char*>(buffer) + start, n - start);
    const bool firstPieceIsUtf8 =
        !first.invalid && (first.valid == n - start || n == input.chunk());
    if (firstPieceIsUtf8) {
        out.reserve(qsizetype(size - start));
        if (decodeUtf8(input, buffer, n, start, out)) {
            format.encoding = Encoding::Utf8;
            format.bom = start > 0;
            format.lineBreak = out.lineBreak();
            return format;
        }
        // Not UTF-8 after all; the BOM bytes, if any, are then text like the rest.
        out.clear();
        input.rewind();
        decodeWindows1252(input, buffer, input.read(buffer, input.chunk()), out);
    } else {
        out.reserve(qsizetype(size + size / 2));
        decodeWindows1252(input, buffer, n, out);
    }
    format.encoding = Encoding::Windows1252;
    format.bom = false;
    format.lineBreak = out.lineBreak();
    return format;
}

TextFormat decodeText(QByteArrayView bytes, Utf8Sink& sink, qsizetype chunk)
{
    MemorySource source(bytes);
    return decodeText(source, sink, chunk);
}

bool encodeTextInPieces(QByteArrayView utf8, Encoding encoding,
                        const std::function<void(QByteArrayView piece)>& consume)
{
    if (encoding == Encoding::Utf8) {
        consume(utf8);
        return true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    QByteArray buffer(2 * std::min(size, EncodeChunkSize) + 2, Qt::Uninitialized);
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = std::min(pos + EncodeChunkSize, size);
        // Never cut a character in two; stop looking after three bytes in broken text.
        for (int k = 0; k < 3 && end < size && end > pos + 1 && isContinuation(p[end]); ++k)
            --end;
        char* o = nullptr;
        if (encoding == Encoding::Windows1252)
            o = encodeWindows1252(p + pos, end - pos, buffer.data());
        else
            o = encodeUtf16(p + pos, end - pos, encoding == Encoding::Utf16BE, end == size,
                            buffer.data());
        if (!o)
            return false;
        consume(QByteArrayView(buffer.constData(), o - buffer.constData()));
        pos = end;
    }
    return true;
}

QByteArrayView byteOrderMark(const TextFormat& format)
{
    if (!format.bom)
        return {};
    switch (format.encoding) {
    case Encoding::Utf8:
        return QByteArrayView(Utf8Bom, 3);
    case Encoding::Utf16LE:
        return QByteArrayView(Utf16LEBom, 2);
    case Encoding::Utf16BE:
        return QByteArrayView(Utf16BEBom, 2);
    case Encoding::Windows1252:
        break;
    }
    return {};
}

QByteArray encodeText(QByteArrayView utf8, TextFormat& format)
{
    QByteArray result;
    if (format.encoding != Encoding::Utf8) {
        const QByteArrayView bom = byteOrderMark(format);
        result.reserve(bom.size() +
                       (format.encoding == Encoding::Windows1252 ? 1 : 2) * utf8.size());
        result.append(bom);
        if (encodeTextInPieces(utf8, format.encoding,
                               [&](QByteArrayView piece) { result.append(piece); }))
            return result;
        format.encoding = Encoding::Utf8;
        format.bom = false;
        result.clear();
    }
    const QByteArrayView bom = byteOrderMark(format);
    result.reserve(bom.size() + utf8.size());
    result.append(bom);
    result.append(utf8);
    return result;
}

TextFormat::LineBreak platformLineBreak()
{
#ifdef Q_OS_WIN
    return LineBreak::CRLF;
#else
    return LineBreak::LF;
#endif
}

} // namespace platform
