// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextCodec.h"

#include "platform/PlatformError.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>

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
constexpr char Utf32LEBom[] = "\xFF\xFE\x00\x00";
constexpr char Utf32BEBom[] = "\x00\x00\xFE\xFF";

// What the statistical detector sees: enough text for a sure guess at a fixed cost
// whatever the file size.
constexpr qsizetype DetectSample = qsizetype(64) << 10;

constexpr char BomSuffix[] = " with BOM";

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

// multibyte, when given, counts the valid sequences of more than one byte.
Utf8Scan scanUtf8(const unsigned char* p, qsizetype n, qint64* multibyte = nullptr)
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
        if (multibyte)
            ++*multibyte;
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

// ---------------------------------------------------------------------------
// Decoding

// The source with the piece size the decoder works in.
class Input
{
public:
    Input(ByteSource& source, qsizetype chunk)
        : m_source(source), m_chunk(std::max<qsizetype>(4, chunk & ~qsizetype(3)))
    {
    }

    qint64 size() const { return m_source.size(); }
    // How much is read and decoded at a time: a multiple of 4, so that a UTF-8
    // sequence cut at the end fits and UTF-16 and UTF-32 units are never cut.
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

// UTF-32 after the BOM. Returns false, after whatever was appended, on a unit
// that is no character or a length that is not a whole number of units: the
// file is then something else.
bool decodeUtf32(Input& input, char* buffer, qsizetype n, qsizetype start, bool bigEndian,
                 Output& out)
{
    QByteArray decoded(input.chunk() + 8, Qt::Uninitialized);
    qsizetype pos = start;
    for (;;) {
        char* o = decoded.data();
        const auto* u = reinterpret_cast<const unsigned char*>(buffer);
        for (; pos + 3 < n; pos += 4) {
            const char32_t cp = bigEndian
                                    ? char32_t(u[pos]) << 24 | char32_t(u[pos + 1]) << 16 |
                                          char32_t(u[pos + 2]) << 8 | u[pos + 3]
                                    : char32_t(u[pos + 3]) << 24 | char32_t(u[pos + 2]) << 16 |
                                          char32_t(u[pos + 1]) << 8 | u[pos];
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            o = putUtf8(o, cp);
        }
        out.append(decoded.constData(), o - decoded.constData());
        const qsizetype tail = n - pos;
        std::memmove(buffer, buffer + pos, size_t(tail));
        const qsizetype got = input.read(buffer + tail, input.chunk() - tail);
        if (got == 0)
            return tail == 0;
        n = tail + got;
        pos = 0;
    }
}

// A file is UTF-8 with stray bytes, not some code page, while they are this rare.
bool fewStrays(qint64 strays, qint64 multibyte)
{
    return strays * 4 <= multibyte;
}

// UTF-8 from offset start; buffer holds the first n bytes. A byte that is not
// part of a valid sequence goes to the sink as it is (the editor shows it as a
// marker and writes it back unchanged). Returns false, after whatever was
// appended, when such bytes are too many to be strays (unless forced); sample
// then holds the bytes from a little before the first of them, for the detector,
// the same whatever the piece size.
bool decodeUtf8(Input& input, char* buffer, qsizetype n, qsizetype start, Output& out, bool forced,
                QByteArray& sample)
{
    constexpr qsizetype Context = 256;
    qint64 strays = 0;
    qint64 multibyte = 0;
    const auto pass = [&](qsizetype at, qsizetype count) {
        out.append(buffer + at, count);
        if (strays > 0) {
            sample.append(buffer + at, std::min(count, DetectSample - sample.size()));
            return;
        }
        // The bytes just before the first stray, kept until it comes.
        sample.append(buffer + at + std::max<qsizetype>(0, count - Context),
                      std::min(count, Context));
        if (sample.size() > Context)
            sample.remove(0, sample.size() - Context);
    };
    qsizetype pos = start;
    for (;;) {
        const auto* u = reinterpret_cast<const unsigned char*>(buffer);
        const Utf8Scan scan = scanUtf8(u + pos, n - pos, &multibyte);
        pass(pos, scan.valid);
        pos += scan.valid;
        if (scan.invalid) {
            ++strays;
            pass(pos, 1);
            ++pos;
            // Decided early where it is plain, so that a legacy file is read
            // once more at most.
            if (!forced && strays > 16 && !fewStrays(strays, multibyte) &&
                sample.size() >= DetectSample)
                return false;
            continue;
        }
        // A sequence cut by the end of the buffer (at most 3 bytes) moves to its front.
        const qsizetype tail = n - pos;
        std::memmove(buffer, buffer + pos, size_t(tail));
        const qsizetype got = input.read(buffer + tail, input.chunk() - tail);
        if (got == 0) {
            if (tail > 0) {
                strays += tail;
                pass(0, tail);
            }
            return forced || strays == 0 || fewStrays(strays, multibyte);
        }
        n = tail + got;
        pos = 0;
    }
}

bool startsWith(const char* p, qsizetype n, const char* bom, qsizetype bomLength)
{
    return n >= bomLength && std::memcmp(p, bom, size_t(bomLength)) == 0;
}

// UTF-16 without a BOM shows itself in Latin-script text by a NUL in every other
// byte: the high byte of each unit. Gives the byte order, if the sample shows one
// (a file of an odd size is not UTF-16, whatever its NUL bytes).
std::optional<bool> utf16ByNuls(const char* p, qsizetype n, qint64 size)
{
    const qsizetype units = std::min(n, DetectSample) / 2;
    if (units < 2 || size % 2 != 0)
        return std::nullopt;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < units; ++i) {
        evenNuls += p[2 * i] == 0;
        oddNuls += p[2 * i + 1] == 0;
    }
    // Most units with a NUL on one side, hardly any on the other.
    const auto pattern = [units](qsizetype many, qsizetype few) {
        return many * 10 >= units * 4 && few * 20 <= units;
    };
    if (pattern(oddNuls, evenNuls))
        return false;
    if (pattern(evenNuls, oddNuls))
        return true;
    return std::nullopt;
}

class Iconv
{
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return m_cd != iconv_t(-1); }
    // Converts as much as it can; false on a sequence it cannot convert exactly
    // (input stops there). A sequence cut by the end of the input is left in it.
    bool convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        char* input = const_cast<char*>(in);
        const size_t done = iconv(m_cd, in ? &input : nullptr, &inLeft, &out, &outLeft);
        in = input;
        if (done == size_t(-1))
            return errno == EINVAL;
        // Conversions iconv calls irreversible would not give the same bytes back.
        return done == 0;
    }
    // The bytes that end a stateful encoding's text (a shift back to ASCII).
    bool finish(char*& out, size_t& outLeft)
    {
        return iconv(m_cd, nullptr, nullptr, &out, &outLeft) != size_t(-1);
    }

private:
    iconv_t m_cd;
};

// Room to convert n bytes either way: 4 bytes of UTF-8 for a byte, or an escape
// sequence and a character for 1 byte of UTF-8 (ISO-2022).
qsizetype conversionRoom(qsizetype n)
{
    return 8 * n + 16;
}

// A legacy code page from the start; buffer holds the first n bytes. Each piece
// decoded is encoded back at once and compared with the bytes it came from, so
// a file that would not give every byte back is refused (false, after whatever
// was appended) before the end, not at the first save.
bool decodeLegacy(Input& input, char* buffer, qsizetype n, const QByteArray& codec, Output& out)
{
    Iconv decoder("UTF-8", codec.constData());
    Iconv encoder(codec.constData(), "UTF-8");
    if (!decoder.valid() || !encoder.valid())
        return false;
    QByteArray decoded(conversionRoom(input.chunk()), Qt::Uninitialized);
    QByteArray encoded(conversionRoom(4 * input.chunk()), Qt::Uninitialized);
    QByteArray unmatched; // bytes read whose encoding back has not come out yet
    const auto matches = [&](const char* begin, const char* end) {
        const qsizetype length = end - begin;
        if (length > unmatched.size() || std::memcmp(begin, unmatched.constData(), size_t(length)))
            return false;
        unmatched.remove(0, length);
        return true;
    };
    for (;;) {
        const char* in = buffer;
        size_t inLeft = size_t(n);
        char* o = decoded.data();
        size_t oLeft = size_t(decoded.size());
        if (!decoder.convert(in, inLeft, o, oLeft))
            return false;
        unmatched.append(buffer, in - buffer);
        const char* back = decoded.constData();
        size_t backLeft = size_t(o - decoded.constData());
        char* e = encoded.data();
        size_t eLeft = size_t(encoded.size());
        if (!encoder.convert(back, backLeft, e, eLeft) || backLeft != 0 ||
            !matches(encoded.constData(), e))
            return false;
        out.append(decoded.constData(), o - decoded.constData());
        const qsizetype tail = qsizetype(inLeft);
        std::memmove(buffer, in, inLeft);
        const qsizetype got = input.read(buffer + tail, input.chunk() - tail);
        if (got == 0) {
            e = encoded.data();
            eLeft = size_t(encoded.size());
            return tail == 0 && encoder.finish(e, eLeft) && matches(encoded.constData(), e) &&
                   unmatched.isEmpty();
        }
        n = tail + got;
    }
}

// The code page a statistical detector names for sample, as an iconv name; empty
// when it is unsure or names what an earlier step has ruled out.
QByteArray detectCodec(QByteArrayView sample)
{
    // A handful of bytes outside ASCII tells no code page from another.
    constexpr qsizetype Enough = 8;
    if (std::count_if(sample.begin(), sample.end(), [](char c) { return c & 0x80; }) < Enough)
        return {};
    uchardet_t detector = uchardet_new();
    if (!detector)
        return {};
    QByteArray name;
    if (uchardet_handle_data(detector, sample.data(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        name = QByteArray(uchardet_get_charset(detector)).toUpper();
    }
    uchardet_delete(detector);
    if (name.isEmpty() || name == "ASCII" || name.startsWith("UTF-") ||
        name.startsWith("X-ISO-10646"))
        return {};
    return name;
}

// Windows-1252 shows ISO-8859-1 text the same (and gives C1 bytes a use).
bool isWindows1252(const QByteArray& codec)
{
    return codec == "WINDOWS-1252" || codec == "ISO-8859-1" || codec == "CP1252";
}

// Decodes afresh from the first byte with the next choice.
qsizetype restart(Input& input, char* buffer, Output& out)
{
    out.clear();
    input.rewind();
    return input.read(buffer, input.chunk());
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
        } else if (n - i >= 3 && p[i] == 0xED && p[i + 1] >= 0xA0 && isUtf8Continuation(p[i + 2])) {
            put(char16_t(0xD000 | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
            i += 3;
        } else if (atEnd && n - i == 3 && p[i] == 0xE0 && p[i + 1] >= 0x80 && p[i + 1] <= 0x83 &&
                   isUtf8Continuation(p[i + 2])) {
            *out++ = char(((p[i + 1] & 0x03) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            put(0xFFFD);
            ++i;
        }
    }
    return out;
}

// out must hold 4 * n bytes. Returns nullptr on bytes that are not UTF-8, which
// UTF-32 has no way to hold.
char* encodeUtf32(const unsigned char* p, qsizetype n, bool bigEndian, char* out)
{
    qsizetype i = 0;
    while (i < n) {
        char32_t cp = p[i];
        int length = 1;
        if (cp >= 0x80) {
            length = nextCodePoint(p + i, n - i, cp);
            if (length == 0)
                return nullptr;
        }
        i += length;
        for (int k = 0; k < 4; ++k)
            *out++ = char(cp >> (bigEndian ? 24 - 8 * k : 8 * k));
    }
    return out;
}

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

// The piece of text from pos that is encoded at once: never a character cut in two
// (after three bytes of broken text it stops looking).
qsizetype pieceEnd(const unsigned char* p, qsizetype size, qsizetype pos)
{
    qsizetype end = std::min(pos + EncodeChunkSize, size);
    for (int k = 0; k < 3 && end < size && end > pos + 1 && isUtf8Continuation(p[end]); ++k)
        --end;
    return end;
}

// The length of the character at p (a stray byte counts as one).
int characterLength(const unsigned char* p, qsizetype n)
{
    char32_t cp = 0;
    return std::max(1, nextCodePoint(p, n, cp));
}

} // namespace

int utf8SequenceLength(const unsigned char* s, qsizetype n)
{
    if (s[0] < 0x80)
        return 1;
    char32_t cp = 0;
    return nextCodePoint(s, n, cp);
}

TextFormat decodeText(ByteSource& source, Utf8Sink& sink, qsizetype chunk)
{
    Input input(source, chunk);
    QByteArray bufferStore(input.chunk(), Qt::Uninitialized);
    char* buffer = bufferStore.data();
    qsizetype n = input.read(buffer, input.chunk());
    const qint64 size = std::max<qint64>(input.size(), n);

    TextFormat format;
    Output out(sink);
    const auto done = [&](Encoding encoding, bool bom) {
        format.encoding = encoding;
        format.bom = bom;
        format.lineBreak = out.lineBreak();
        return format;
    };

    // FF FE 00 00 also starts UTF-16 LE text whose first character is a NUL: that
    // is what it is when the rest is not UTF-32.
    const bool le32 = startsWith(buffer, n, Utf32LEBom, 4);
    if (le32 || startsWith(buffer, n, Utf32BEBom, 4)) {
        out.reserve(qsizetype(size));
        if (decodeUtf32(input, buffer, n, 4, !le32, out))
            return done(le32 ? Encoding::Utf32LE : Encoding::Utf32BE, true);
        n = restart(input, buffer, out);
    } else {
        const bool le = startsWith(buffer, n, Utf16LEBom, 2);
        const bool bom = le || startsWith(buffer, n, Utf16BEBom, 2);
        // The NUL pattern is judged on the same bytes whatever the piece size.
        QByteArray head(buffer, n);
        if (!bom && n < std::min<qint64>(size, DetectSample)) {
            head.resize(DetectSample);
            qsizetype got = n;
            while (got < head.size()) {
                const qsizetype more = input.read(head.data() + got, head.size() - got);
                if (more == 0)
                    break;
                got += more;
            }
            head.truncate(got);
            input.rewind();
            n = input.read(buffer, input.chunk());
        }
        const std::optional<bool> bigEndian =
            bom ? std::optional(!le) : utf16ByNuls(head.constData(), head.size(), size);
        if (bigEndian) {
            out.reserve(qsizetype(size / 2 * 3));
            decodeUtf16(input, buffer, n, bom ? 2 : 0, *bigEndian, out);
            return done(*bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE, bom);
        }
        // Most files that are not UTF-8 show it within the first piece: size the
        // sink for the likelier encoding.
        const Utf8Scan first = scanUtf8(reinterpret_cast<const unsigned char*>(buffer), n);
        out.reserve(first.invalid ? qsizetype(size + size / 2) : qsizetype(size));
    }
    if (le32) {
        // Not UTF-32 after all: UTF-16 LE with its BOM, which keeps any bytes.
        decodeUtf16(input, buffer, n, 2, false, out);
        return done(Encoding::Utf16LE, true);
    }

    const qsizetype start = startsWith(buffer, n, Utf8Bom, 3) ? 3 : 0;
    QByteArray sample;
    if (decodeUtf8(input, buffer, n, start, out, false, sample))
        return done(Encoding::Utf8, start > 0);
    // Not UTF-8; the BOM bytes, if any, are then text like the rest.
    n = restart(input, buffer, out);

    const QByteArray codec = detectCodec(sample);
    if (!codec.isEmpty() && !isWindows1252(codec)) {
        if (decodeLegacy(input, buffer, n, codec, out)) {
            format.codec = codec;
            return done(Encoding::Legacy, false);
        }
        n = restart(input, buffer, out);
    }
    decodeWindows1252(input, buffer, n, out);
    return done(Encoding::Windows1252, false);
}

TextFormat decodeText(QByteArrayView bytes, Utf8Sink& sink, qsizetype chunk)
{
    MemorySource source(bytes);
    return decodeText(source, sink, chunk);
}

bool encodeTextInPieces(QByteArrayView utf8, const TextFormat& format,
                        const std::function<void(QByteArrayView piece)>& consume)
{
    const Encoding encoding = format.encoding;
    if (encoding == Encoding::Utf8) {
        consume(utf8);
        return true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    std::optional<Iconv> legacy;
    if (encoding == Encoding::Legacy) {
        legacy.emplace(format.codec.constData(), "UTF-8");
        if (format.codec.isEmpty() || !legacy->valid())
            return false;
    }
    const qsizetype pieceSize = std::min(size, EncodeChunkSize);
    QByteArray buffer(legacy ? conversionRoom(pieceSize) : 4 * pieceSize + 4, Qt::Uninitialized);
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype end = pieceEnd(p, size, pos);
        char* o = nullptr;
        switch (encoding) {
        case Encoding::Windows1252:
            o = encodeWindows1252(p + pos, end - pos, buffer.data());
            break;
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            o = encodeUtf16(p + pos, end - pos, encoding == Encoding::Utf16BE, end == size,
                            buffer.data());
            break;
        case Encoding::Utf32LE:
        case Encoding::Utf32BE:
            o = encodeUtf32(p + pos, end - pos, encoding == Encoding::Utf32BE, buffer.data());
            break;
        case Encoding::Legacy: {
            const char* in = utf8.data() + pos;
            size_t inLeft = size_t(end - pos);
            o = buffer.data();
            size_t oLeft = size_t(buffer.size());
            if (!legacy->convert(in, inLeft, o, oLeft) || inLeft != 0 ||
                (end == size && !legacy->finish(o, oLeft)))
                return false;
            break;
        }
        case Encoding::Utf8:
            break;
        }
        if (!o)
            return false;
        consume(QByteArrayView(buffer.constData(), o - buffer.constData()));
        pos = end;
    }
    return true;
}

bool encodeTextInPieces(QByteArrayView utf8, Encoding encoding,
                        const std::function<void(QByteArrayView piece)>& consume)
{
    TextFormat format;
    format.encoding = encoding;
    return encodeTextInPieces(utf8, format, consume);
}

qsizetype firstUnencodable(QByteArrayView utf8, const TextFormat& format, qsizetype from)
{
    // UTF-8 keeps any byte, UTF-16 every character and the bytes it was read with.
    if (format.encoding == Encoding::Utf8 || isUtf16(format.encoding))
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    const auto holds = [&](qsizetype at, qsizetype length) {
        return encodeTextInPieces(utf8.sliced(at, length), format, [](QByteArrayView) {});
    };
    // Piece by piece to the first that fails, then character by character in it.
    for (qsizetype pos = from; pos < size;) {
        const qsizetype end = pieceEnd(p, size, pos);
        if (!holds(pos, end - pos)) {
            for (qsizetype at = pos; at < end;) {
                const int length = characterLength(p + at, end - at);
                if (!holds(at, length))
                    return at;
                at += length;
            }
            // Only the piece as a whole fails (a stateful encoding's context).
            return pos;
        }
        pos = end;
    }
    return -1;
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
    case Encoding::Utf32LE:
        return QByteArrayView(Utf32LEBom, 4);
    case Encoding::Utf32BE:
        return QByteArrayView(Utf32BEBom, 4);
    case Encoding::Windows1252:
    case Encoding::Legacy:
        break;
    }
    return {};
}

QByteArray encodeText(QByteArrayView utf8, TextFormat& format)
{
    QByteArray result;
    if (format.encoding != Encoding::Utf8) {
        const QByteArrayView bom = byteOrderMark(format);
        result.reserve(bom.size() + 2 * utf8.size());
        result.append(bom);
        if (encodeTextInPieces(utf8, format, [&](QByteArrayView piece) { result.append(piece); }))
            return result;
        format.encoding = Encoding::Utf8;
        format.bom = false;
        format.codec.clear();
        result.clear();
    }
    const QByteArrayView bom = byteOrderMark(format);
    result.reserve(bom.size() + utf8.size());
    result.append(bom);
    result.append(utf8);
    return result;
}

QString encodingName(const TextFormat& format)
{
    QString name;
    switch (format.encoding) {
    case Encoding::Utf8:
        name = QStringLiteral("UTF-8");
        break;
    case Encoding::Utf16LE:
        name = QStringLiteral("UTF-16 LE");
        break;
    case Encoding::Utf16BE:
        name = QStringLiteral("UTF-16 BE");
        break;
    case Encoding::Utf32LE:
        name = QStringLiteral("UTF-32 LE");
        break;
    case Encoding::Utf32BE:
        name = QStringLiteral("UTF-32 BE");
        break;
    case Encoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case Encoding::Legacy:
        return QString::fromLatin1(format.codec);
    }
    return format.bom ? name + QLatin1String(BomSuffix) : name;
}

const QList<QByteArray>& legacyCodecs()
{
    // Western, Central European, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic,
    // Vietnamese and Thai code pages, then the East Asian ones.
    static const QList<QByteArray> codecs = {
        "ISO-8859-15", "WINDOWS-1250", "ISO-8859-2", "IBM852",       "WINDOWS-1251", "KOI8-R",
        "KOI8-U",      "ISO-8859-5",   "IBM866",     "WINDOWS-1253", "ISO-8859-7",   "WINDOWS-1254",
        "ISO-8859-9",  "WINDOWS-1255", "ISO-8859-8", "WINDOWS-1256", "ISO-8859-6",   "WINDOWS-1257",
        "ISO-8859-13", "WINDOWS-1258", "TIS-620",    "SHIFT_JIS",    "EUC-JP",       "ISO-2022-JP",
        "GB18030",     "BIG5",         "EUC-KR",     "UHC",          "EUC-TW"};
    return codecs;
}

namespace {

QStringList encodingNames(bool withBoms)
{
    QStringList names;
    const auto add = [&](Encoding encoding, bool bom) {
        TextFormat format;
        format.encoding = encoding;
        format.bom = bom && withBoms;
        names.append(encodingName(format));
    };
    add(Encoding::Utf8, false);
    if (withBoms)
        add(Encoding::Utf8, true);
    for (const Encoding encoding :
         {Encoding::Utf16LE, Encoding::Utf16BE, Encoding::Utf32LE, Encoding::Utf32BE})
        add(encoding, true);
    add(Encoding::Windows1252, false);
    for (const QByteArray& codec : legacyCodecs())
        names.append(QString::fromLatin1(codec));
    return names;
}

} // namespace

QStringList readableEncodingNames()
{
    return encodingNames(false);
}

QStringList savableEncodingNames()
{
    return encodingNames(true);
}

std::optional<TextFormat> formatNamed(const QString& name)
{
    TextFormat format;
    QString base = name;
    if (base.endsWith(QLatin1String(BomSuffix))) {
        format.bom = true;
        base.chop(qsizetype(sizeof BomSuffix - 1));
    }
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE,
                                    Encoding::Utf32LE, Encoding::Utf32BE, Encoding::Windows1252}) {
        TextFormat candidate;
        candidate.encoding = encoding;
        if (encodingName(candidate) == base) {
            format.encoding = encoding;
            return format.bom && encoding == Encoding::Windows1252 ? std::nullopt
                                                                   : std::optional(format);
        }
    }
    const QByteArray codec = base.toLatin1();
    if (format.bom || !legacyCodecs().contains(codec))
        return std::nullopt;
    format.encoding = Encoding::Legacy;
    format.codec = codec;
    return format;
}

TextFormat decodeTextAs(ByteSource& source, Utf8Sink& sink, const TextFormat& as, qsizetype chunk)
{
    Input input(source, chunk);
    QByteArray bufferStore(input.chunk(), Qt::Uninitialized);
    char* buffer = bufferStore.data();
    const qsizetype n = input.read(buffer, input.chunk());
    const qint64 size = std::max<qint64>(input.size(), n);
    Output out(sink);
    out.reserve(qsizetype(size + size / 2));

    TextFormat format;
    format.encoding = as.encoding;
    bool kept = true;
    const auto bomOf = [&](const char* bom, qsizetype length) {
        format.bom = startsWith(buffer, n, bom, length);
        return format.bom ? length : 0;
    };
    switch (as.encoding) {
    case Encoding::Utf8: {
        QByteArray unused;
        decodeUtf8(input, buffer, n, bomOf(Utf8Bom, 3), out, true, unused);
        break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool bigEndian = as.encoding == Encoding::Utf16BE;
        decodeUtf16(input, buffer, n, bomOf(bigEndian ? Utf16BEBom : Utf16LEBom, 2), bigEndian,
                    out);
        break;
    }
    case Encoding::Utf32LE:
    case Encoding::Utf32BE: {
        const bool bigEndian = as.encoding == Encoding::Utf32BE;
        kept = decodeUtf32(input, buffer, n, bomOf(bigEndian ? Utf32BEBom : Utf32LEBom, 4),
                           bigEndian, out);
        break;
    }
    case Encoding::Windows1252:
        decodeWindows1252(input, buffer, n, out);
        break;
    case Encoding::Legacy:
        format.codec = as.codec;
        kept = decodeLegacy(input, buffer, n, as.codec, out);
        break;
    }
    if (!kept)
        throw PlatformError(QStringLiteral("The file is not %1 text, or not all of it: reading "
                                           "it so would change some of its bytes.")
                                .arg(encodingName(format)));
    format.lineBreak = out.lineBreak();
    return format;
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
