// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RtfReader.h"

#include "platform/TextCodec.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace {

// Groups nested deeper than this share the innermost state, so a file of
// nothing but "{" costs no more memory than its text.
constexpr size_t MaxDepth = 65536;
// Parameters saturate here: nothing the reader uses needs more.
constexpr qint64 ParamLimit = 1'000'000'000;
// Tables and distinct formats stop growing here, so hostile input cannot make
// them many times larger than itself; real documents stay far below.
constexpr qsizetype MaxTableEntries = 65536;
// Once this many distinct formats exist, currentFormat stops adding new ones and hands back the
// last format it returned.
constexpr qsizetype MaxFormats = 65536;
// Font names longer than this are cut: no real face comes near it, and every
// face is copied into the formats that use it and handed to the font system.
constexpr qsizetype MaxFaceLength = 255;
// Sizes are in half points, so the default of 24 is 12 points; \plain restores it, and so does a
// \fs without a positive parameter.
constexpr int DefaultHalfPoints = 24;
// A \fs value is clamped into [MinHalfPoints, MaxHalfPoints], which is 1 to 1638 points.
constexpr int MinHalfPoints = 2;
constexpr int MaxHalfPoints = 3276;
constexpr char32_t Replacement = 0xFFFD;

// Where the characters of the current group go. Each group inherits its parent's destination, so a
// skipped group also skips every group nested in it.
enum class Dest : unsigned char
{
    Text,
    Skip,
    FontTable,
    ColorTable
};

// The formatting of one group. openGroup pushes a copy of the parent's and closeGroup pops it, so
// whatever a group sets ends with that group.
struct State
{
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1;
    int halfPoints = DefaultHalfPoints;
    int color = 0;
    int uc = 1;
    // The index of this state's format, valid while the tables are those of generation.
    int format = -1;
    unsigned generation = 0;
};

// What a recognised control word does; words() maps each name to one of these.
enum class Word
{
    SkipDest,
    FontTable,
    ColorTable,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    F,
    FCharset,
    Red,
    Green,
    Blue,
    B,
    I,
    Ul,
    UlNone,
    Plain,
    Fs,
    Cf,
    Uc,
    U,
    Par,
    Tab,
    Bin,
    Char // a character of its own, in Entry::cp
};

// A control word's action, plus the character it stands for when the action is Word::Char.
struct Entry
{
    Word word;
    char32_t cp = 0;
};

// Built on first use. Its keys view string literals, so they stay valid for the whole process. A
// name that is not in the table is ignored by controlWord.
const std::unordered_map<std::string_view, Entry>& words()
{
    static const std::unordered_map<std::string_view, Entry> table = [] {
        std::unordered_map<std::string_view, Entry> t;
        // Every group these words open is read as Dest::Skip, and so is every group inside it.
        for (const char* skip :
             {"stylesheet",   "info",       "pict",     "header",     "headerl",
              "headerr",      "headerf",    "footer",   "footerl",    "footerr",
              "footerf",      "fldinst",    "objdata",  "themedata",  "colorschememapping",
              "latentstyles", "datastore",  "xmlnstbl", "listtable",  "listoverridetable",
              "rsidtbl",      "generator",  "pgdsctbl", "revtbl",     "filetbl",
              "footnote",     "annotation", "atnid",    "atnauthor",  "xe",
              "tc",           "txe",        "private",  "userprops",  "docvar",
              "bkmkstart",    "bkmkend",    "shpinst",  "nonshppict", "mmathPr",
              "panose",       "falt",       "fontemb",  "fontfile",   "pntxta",
              "pntxtb",       "template",   "comment"})
            t.emplace(skip, Entry{Word::SkipDest});
        t.emplace("fonttbl", Entry{Word::FontTable});
        t.emplace("colortbl", Entry{Word::ColorTable});
        t.emplace("ansi", Entry{Word::Ansi});
        t.emplace("mac", Entry{Word::Mac});
        t.emplace("pc", Entry{Word::Pc});
        t.emplace("pca", Entry{Word::Pca});
        t.emplace("ansicpg", Entry{Word::AnsiCpg});
        t.emplace("deff", Entry{Word::Deff});
        // Inside the font table \fN starts entry N; anywhere else it selects font N for the text.
        t.emplace("f", Entry{Word::F});
        t.emplace("fcharset", Entry{Word::FCharset});
        t.emplace("red", Entry{Word::Red});
        t.emplace("green", Entry{Word::Green});
        t.emplace("blue", Entry{Word::Blue});
        t.emplace("b", Entry{Word::B});
        t.emplace("i", Entry{Word::I});
        // Every underline variant is shown as plain underline.
        for (const char* ul : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                               "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                               "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(ul, Entry{Word::Ul});
        t.emplace("ulnone", Entry{Word::UlNone});
        t.emplace("plain", Entry{Word::Plain});
        t.emplace("fs", Entry{Word::Fs});
        t.emplace("cf", Entry{Word::Cf});
        t.emplace("uc", Entry{Word::Uc});
        t.emplace("u", Entry{Word::U});
        // Paragraph, line, section, page and row ends all become the caller's line break.
        for (const char* par : {"par", "line", "sect", "page", "row"})
            t.emplace(par, Entry{Word::Par});
        t.emplace("tab", Entry{Word::Tab});
        // A table cell's end is shown as a tab.
        t.emplace("cell", Entry{Word::Tab});
        t.emplace("bin", Entry{Word::Bin});
        // Typographic symbols that come as words of their own rather than as text.
        t.emplace("emdash", Entry{Word::Char, 0x2014});
        t.emplace("endash", Entry{Word::Char, 0x2013});
        t.emplace("bullet", Entry{Word::Char, 0x2022});
        t.emplace("lquote", Entry{Word::Char, 0x2018});
        t.emplace("rquote", Entry{Word::Char, 0x2019});
        t.emplace("ldblquote", Entry{Word::Char, 0x201C});
        t.emplace("rdblquote", Entry{Word::Char, 0x201D});
        t.emplace("emspace", Entry{Word::Char, 0x2003});
        t.emplace("enspace", Entry{Word::Char, 0x2002});
        t.emplace("qmspace", Entry{Word::Char, 0x2005});
        return t;
    }();
    return table;
}

// The code page of a font's character set; 0 for "the document's".
int codePageOfCharset(qint64 charset)
{
    // The value 0 makes codePage() fall back to the document's code page.
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

// Windows names a font's variant for a character set by the base face and a
// suffix ("Arial CE"); no such face exists elsewhere.
struct CharsetSuffix
{
    QLatin1StringView suffix;
    int codePage;
};
// Searched in order by baseFace; the first suffix that fits wins.
constexpr CharsetSuffix CharsetSuffixes[] = {
    {QLatin1StringView(" CE"), 1250},       {QLatin1StringView(" Cyr"), 1251},
    {QLatin1StringView(" Greek"), 1253},    {QLatin1StringView(" Tur"), 1254},
    {QLatin1StringView(" (Hebrew)"), 1255}, {QLatin1StringView(" (Arabic)"), 1256},
    {QLatin1StringView(" Baltic"), 1257},   {QLatin1StringView(" (Vietnamese)"), 1258}};

// The base face of such a name, and codePage set to its character set's when the
// font gave none; a suffix that contradicts the font's character set stays.
QString baseFace(const QString& name, int& codePage)
{
    // The name has to be longer than the suffix, so a face named exactly " CE" stays as it is.
    // Examples: "Arial CE" with codePage 0 gives "Arial" and 1250; with codePage 1251 it stays
    // "Arial CE" and 1251.
    for (const CharsetSuffix& known : CharsetSuffixes) {
        if (name.size() > known.suffix.size() && name.endsWith(known.suffix) &&
            (codePage == 0 || codePage == known.codePage)) {
            codePage = known.codePage;
            return name.chopped(known.suffix.size());
        }
    }
    return name;
}

// Returns -1 for any byte that is not a hex digit; controlSymbol then ignores the "\'" escape.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ASCII letters only: the name of a control word ends at the first byte that is not one.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a byte starts a two-byte character in a double-byte code page.
bool isLeadByte(int codePage, unsigned char b)
{
    switch (codePage) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

// Everything that tells formats apart. Faces go by their index in the table of
// distinct faces, so telling two formats apart never reads a font name.
struct FormatKey
{
    // -1 when neither the group's font nor the \deff font is in the table.
    int face;
    int halfPoints;
    qint64 color; // -1: automatic
    int flags;
    // Two formats match only when all four fields are equal; m_formatIndex relies on this together
    // with qHash.
    friend bool operator==(const FormatKey&, const FormatKey&) = default;
};

// Found by QHash through argument-dependent lookup; it hashes the same four fields that operator==
// compares.
size_t qHash(const FormatKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.face, k.halfPoints, k.color, k.flags);
}

// One entry of the font table, keyed by its \f number in m_fonts.
struct Font
{
    int face = -1; // index into the distinct faces
    int codePage = 0;
};

// Reads RTF in a single forward pass. Run it once: run() moves the document out of the reader.
class Reader
{
public:
    // Only views are kept, so the data and the line break must outlive the reader.
    Reader(QByteArrayView data, QByteArrayView lineBreak) : m_data(data), m_lineBreak(lineBreak)
    {
        // The text is rarely longer than its RTF; growing it piecemeal would copy
        // it several times over. The slack goes with the document once loaded.
        m_doc.text.reserve(data.size());
        m_stack.reserve(64);
        // The root state stays at the bottom of the stack: closeGroup never pops it, so state()
        // always has an element.
        m_stack.push_back(State());
    }

    // Dispatches on the byte at m_pos. Every branch advances m_pos, and the loop stops early once
    // the document's outer group has closed.
    RtfDocument run()
    {
        const qsizetype n = m_data.size();
        const char* p = m_data.data();
        while (m_pos < n && !m_done) {
            const char c = p[m_pos];
            // Pending 8-bit bytes are decoded before a group boundary, since they belong to the
            // destination and code page of the group they were read in.
            if (c == '{') {
                flushBytes();
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                flushBytes();
                ++m_pos;
                closeGroup();
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                ++m_pos;
                if (!skipOne())
                    m_bytes.append(c);
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                ++m_pos; // control characters are not text
            } else {
                plainText();
            }
        }
        flushBytes();
        // A high surrogate still waiting at the end becomes U+FFFD.
        flushHighSurrogate();
        m_doc.runs.shrink_to_fit();
        return std::move(m_doc);
    }

private:
    State& state() { return m_stack.back(); }

    // ------------------------------------------------------------ groups

    void openGroup()
    {
        m_ucSkip = 0;
        flushHighSurrogate();
        // Beyond MaxDepth no state is pushed. m_overflow counts these groups so their closing
        // braces pop nothing. Example: at the limit, "{{}}" raises it to 2 and lowers it back to
        // 0.
        if (m_stack.size() >= MaxDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_stack.back());
        m_opened = true;
    }

    void closeGroup()
    {
        m_ucSkip = 0;
        flushHighSurrogate();
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        // Commits the font table's last entry when it ended without ";". Right after a ";" the
        // name is empty, and commitFont does nothing.
        if (state().dest == Dest::FontTable)
            commitFont();
        if (m_stack.size() <= 1)
            return; // an unbalanced "}" before the document's group: ignored
        m_stack.pop_back();
        // The document's own group has closed: what follows is not part of it.
        if (m_stack.size() == 1 && m_opened)
            m_done = true;
    }

    // ------------------------------------------------------------ text

    // The characters a \uN stands in for are skipped; a group boundary ends the skipping.
    bool skipOne()
    {
        if (m_ucSkip <= 0)
            return false;
        --m_ucSkip;
        return true;
    }

    // A skipped fallback character takes just one byte, and later bytes come back here one at a
    // time.
    void plainText()
    {
        const qsizetype n = m_data.size();
        const char* p = m_data.data();
        if (skipOne()) {
            ++m_pos;
            return;
        }
        // After a lead byte, a printable ASCII byte is the second byte of the character. It is
        // decoded together with the lead byte, not as text.
        if (const char c = p[m_pos]; c >= 0x40 && c <= 0x7E && endsInLeadByte()) {
            m_bytes.append(c);
            ++m_pos;
            flushBytes();
            return;
        }
        // Decodes the pending bytes first, so they land before this text.
        flushBytes();
        // Tables and skipped groups go through textChar a character at a time, so a ";" can end a
        // table entry.
        if (state().dest != Dest::Text) {
            textChar(p[m_pos++]);
            return;
        }
        qsizetype end = m_pos;
        // Gathers plain ASCII up to the next byte that run() handles otherwise, so the whole
        // stretch is added in one appendText call.
        while (end < n) {
            const auto u = static_cast<unsigned char>(p[end]);
            if ((u < 0x20 && u != '\t') || u >= 0x80 || u == '\\' || u == '{' || u == '}')
                break;
            ++end;
        }
        appendText(p + m_pos, end - m_pos);
        m_pos = end;
    }

    // One ASCII character (or an escaped one) of the current destination.
    void textChar(char c)
    {
        switch (state().dest) {
        case Dest::Text:
            appendText(&c, 1);
            break;
        case Dest::FontTable:
            // A ";" ends the current font-table entry.
            if (c == ';') {
                commitFont();
            } else {
                const QChar ch = QLatin1Char(c);
                appendFontName(QStringView(&ch, 1));
            }
            break;
        case Dest::ColorTable:
            // The colour values arrive as \red, \green and \blue, so only ";" matters here.
            if (c == ';')
                commitColor();
            break;
        case Dest::Skip:
            break;
        }
    }

    // Text is stored as UTF-8; putUtf8 returns the end of the bytes it wrote.
    void emitCodePoint(char32_t cp)
    {
        switch (state().dest) {
        case Dest::Text: {
            flushHighSurrogate();
            char utf8[4];
            appendText(utf8, putUtf8(utf8, cp) - utf8);
            break;
        }
        case Dest::FontTable:
            // Characters given by code point also count towards a font name; in colour tables and
            // skipped groups they are dropped.
            appendFontName(QString::fromUcs4(&cp, 1));
            break;
        case Dest::ColorTable:
        case Dest::Skip:
            break;
        }
    }

    // Adds text to the current format's run. Text in the same format as the last run extends that
    // run, and a new format starts a new run. Run lengths are ints, so a run stops at INT_MAX and
    // the rest goes into a new run in the same format.
    void appendText(const char* data, qsizetype length)
    {
        if (length <= 0)
            return;
        flushHighSurrogate();
        const int format = currentFormat();
        while (length > 0) {
            if (m_doc.runs.empty() || m_doc.runs.back().format != format ||
                m_doc.runs.back().length == INT_MAX)
                m_doc.runs.push_back(RtfRun{m_doc.text.size(), 0, format});
            // Example: with 10 bytes left before the last run reaches INT_MAX, a 25-byte append
            // fills that run with 10 and starts a new one with 15.
            const int piece = int(std::min<qsizetype>(length, INT_MAX - m_doc.runs.back().length));
            m_doc.text.append(data, piece);
            m_doc.runs.back().length += piece;
            data += piece;
            length -= piece;
        }
    }

    // A high surrogate with no low surrogate after it becomes U+FFFD in the text; anywhere else it
    // is dropped.
    void flushHighSurrogate()
    {
        if (!m_highSurrogate)
            return;
        m_highSurrogate = 0;
        if (state().dest == Dest::Text) {
            char utf8[4];
            appendText(utf8, putUtf8(utf8, Replacement) - utf8);
        }
    }

    void unicode(qint64 value)
    {
        if (value < 0)
            value += 0x10000;
        char32_t cp = Replacement;
        if (value >= 0 && value <= 0x10FFFF)
            cp = char32_t(value);
        // Joins a low surrogate to the waiting high one. Example: 0xD83D followed by 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xDC00 && cp <= 0xDFFF && m_highSurrogate) {
            const char32_t high = m_highSurrogate;
            m_highSurrogate = 0;
            emitCodePoint(0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00));
        } else if (cp >= 0xD800 && cp <= 0xDBFF) {
            flushHighSurrogate();
            m_highSurrogate = cp;
        } else {
            // A low surrogate with no high surrogate before it becomes U+FFFD.
            emitCodePoint(cp >= 0xD800 && cp <= 0xDFFF ? Replacement : cp);
        }
        m_ucSkip = state().uc;
    }

    void lineBreak()
    {
        // Writes the line-break bytes the caller passed to readRtf; tables and skipped groups take
        // none.
        if (state().dest == Dest::Text)
            appendText(m_lineBreak.data(), m_lineBreak.size());
    }

    // 8-bit characters are collected and decoded together, since a character of
    // a multi-byte code page comes as two of them.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = std::exchange(m_bytes, QByteArray());
        // Bytes are discarded outside text and font names, and once a font name is full.
        if (state().dest != Dest::Text && (state().dest != Dest::FontTable || m_fontNameFull))
            return;
        QStringDecoder& decoder = decoderFor(codePage());
        QString decoded = decoder.decode(bytes);
        decoded += decoder.decode(QByteArrayView()); // an incomplete sequence at the end
        // Decoders are shared per code page, so a partial sequence left here must not carry over
        // into the next flush.
        decoder.resetState();
        if (state().dest == Dest::FontTable) {
            appendFontName(decoded);
        } else {
            const QByteArray utf8 = decoded.toUtf8();
            appendText(utf8.constData(), utf8.size());
        }
    }

    // True when the collected bytes end in the first byte of a two-byte
    // character: the next byte completes it, whether it comes as "\'xx", as a
    // raw byte or as a plain character.
    bool endsInLeadByte() const
    {
        if (m_bytes.isEmpty())
            return false;
        const int page = codePage();
        qsizetype i = 0;
        while (i < m_bytes.size())
            i += isLeadByte(page, static_cast<unsigned char>(m_bytes.at(i))) ? 2 : 1;
        return i > m_bytes.size();
    }

    int codePage() const
    {
        const State& s = m_stack.back();
        // Order of precedence: the code page of the font-table entry being read, then the current
        // font's, then the document's.
        if (s.dest == Dest::FontTable && m_fontCodePage)
            return m_fontCodePage;
        const auto font = m_fonts.constFind(s.font);
        if (font != m_fonts.constEnd() && font->codePage)
            return font->codePage;
        return m_codePage;
    }

    // Every code page gets an entry in m_decoders, even one the system cannot decode, so each code
    // page is looked up only once.
    QStringDecoder& decoderFor(int codePage)
    {
        auto it = m_decoders.find(codePage);
        if (it == m_decoders.end()) {
            // The system's "cpN" is IBM's table where IBM and Windows differ (949,
            // 950 and 874 among them); "windows-N" is the one these files mean.
            const QByteArray number = QByteArray::number(codePage);
            // The "windows-N" name is tried first, and "cpN" only when the system has no such
            // decoder.
            QStringDecoder decoder(QByteArray("windows-" + number).constData());
            if (!decoder.isValid())
                decoder = QStringDecoder(QByteArray("cp" + number).constData());
            it = m_decoders.emplace(codePage, std::move(decoder)).first;
        }
        if (it->second.isValid())
            return it->second;
        // A code page the system cannot decode reads as Windows-1252 through the one
        // decoder of that: a converter each would let a file that names thousands
        // of unknown code pages take many times its size in memory.
        if (codePage != 1252)
            return decoderFor(1252);
        it->second = QStringDecoder(QStringConverter::Latin1);
        return it->second;
    }

    // ------------------------------------------------------------ tables

    // Keeps the first MaxFaceLength characters of a font name and passes over
    // the rest. Leading blanks go, as trimming would take them anyway.
    void appendFontName(QStringView text)
    {
        if (m_fontNameFull)
            return;
        if (m_fontName.isEmpty()) {
            // Leading whitespace is dropped only while the name is still empty, so spaces inside a
            // name are kept.
            while (!text.isEmpty() && text.front().isSpace())
                text = text.sliced(1);
        }
        const qsizetype room = MaxFaceLength - m_fontName.size();
        if (text.size() > room) {
            text = text.first(room);
            // A cut never leaves half of a surrogate pair at the end of the name.
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);
            // After this the name takes nothing more, and flushBytes stops decoding into it.
            m_fontNameFull = true;
        }
        m_fontName += text;
    }

    void resetFontName()
    {
        m_fontName.clear();
        m_fontNameFull = false;
    }

    // A font number and a non-empty trimmed name are both needed. Once the table is full, only
    // numbers already in it can be redefined. A second entry with the same number replaces the
    // first.
    void commitFont()
    {
        const QString name = m_fontName.trimmed();
        resetFontName();
        if (m_fontNumber < 0 || name.isEmpty() ||
            (m_fonts.size() >= MaxTableEntries && !m_fonts.contains(m_fontNumber)))
            return;
        int codePage = m_fontCodePage;
        const QString face = baseFace(name, codePage);
        m_fonts.insert(m_fontNumber, Font{faceIndex(face), codePage});
        m_fontNumber = -1;
        m_fontCodePage = 0;
        // Every cached format is worked out again, since the font a state names may now have a
        // different face or code page.
        ++m_generation;
    }

    // Each distinct face is stored once; fonts and formats refer to it by index.
    int faceIndex(const QString& name)
    {
        const auto known = m_faceIndex.constFind(name);
        if (known != m_faceIndex.constEnd())
            return *known;
        const int index = int(m_faces.size());
        m_faces.append(name);
        m_faceIndex.insert(name, index);
        return index;
    }

    void commitColor()
    {
        // An entry with none of \red, \green or \blue is an invalid QColor, which formats treat as
        // the automatic colour. Past the limit entries are dropped, but the values still reset.
        if (m_colors.size() < MaxTableEntries)
            m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
        ++m_generation;
    }

    // ------------------------------------------------------------ formats

    int currentFormat()
    {
        State& s = state();
        if (s.format >= 0 && s.generation == m_generation)
            return s.format;
        auto font = m_fonts.constFind(s.font);
        if (font == m_fonts.constEnd())
            font = m_fonts.constFind(m_defaultFont);
        const int face = font != m_fonts.constEnd() ? font->face : -1;
        const QColor color =
            s.color >= 0 && s.color < m_colors.size() ? m_colors.at(s.color) : QColor();
        const FormatKey key{face, s.halfPoints, color.isValid() ? qint64(color.rgb()) : -1,
                            (s.bold ? 1 : 0) | (s.italic ? 2 : 0) | (s.underline ? 4 : 0)};
        auto known = m_formatIndex.constFind(key);
        if (known == m_formatIndex.constEnd()) {
            // The state keeps its old cache, so this lookup runs again the next time text comes.
            if (m_doc.formats.size() >= MaxFormats)
                return m_format; // past the limit, text keeps the format before it
            RtfCharFormat format;
            if (face >= 0)
                format.face = m_faces.at(face);
            format.halfPoints = s.halfPoints;
            format.bold = s.bold;
            format.italic = s.italic;
            format.underline = s.underline;
            format.color = color;
            known = m_formatIndex.insert(key, int(m_doc.formats.size()));
            m_doc.formats.append(format);
        }
        s.generation = m_generation;
        // m_format records the most recent index so it can stand in once the format limit is
        // reached.
        return m_format = s.format = *known;
    }

    // ------------------------------------------------------------ control words

    void controlWord()
    {
        const qsizetype n = m_data.size();
        const char* p = m_data.data();
        ++m_pos; // the backslash
        if (m_pos >= n)
            return;
        const char c = p[m_pos];
        // A backslash followed by anything other than a letter is a control symbol.
        if (!isLetter(c)) {
            controlSymbol(c);
            return;
        }
        // The word may change the font or destination, so pending bytes are decoded in the state
        // they were read in.
        flushBytes();
        const qsizetype start = m_pos;
        while (m_pos < n && isLetter(p[m_pos]))
            ++m_pos;
        const std::string_view name(p + start, size_t(m_pos - start));
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        // A "-" counts as a sign only when a digit follows it.
        if (m_pos < n && p[m_pos] == '-' && m_pos + 1 < n && isDigit(p[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < n && isDigit(p[m_pos])) {
            hasParam = true;
            // Saturates instead of overflowing. For example, "\fs99999999999" gives ParamLimit,
            // which Fs then clamps to MaxHalfPoints.
            param = std::min(ParamLimit, param * 10 + (p[m_pos] - '0'));
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < n && p[m_pos] == ' ')
            ++m_pos;

        const auto found = words().find(name);
        if (found == words().end()) {
            skipOne();
            return;
        }
        const Entry entry = found->second;
        // Checked before skipping, so binary data is jumped over even inside skipped groups. A
        // missing or negative length skips nothing, and the jump stops at the end of the data.
        if (entry.word == Word::Bin) {
            // Raw bytes follow: never read them as RTF.
            m_pos += std::clamp<qint64>(hasParam ? param : 0, 0, n - m_pos);
            return;
        }
        if (skipOne())
            return;
        State& s = state();
        // Skipped groups ignore every word, including destinations nested in them.
        if (s.dest == Dest::Skip)
            return;
        // "\b" and "\b1" turn the property on and "\b0" turns it off; either way the cached format
        // is invalidated.
        const auto flag = [&](bool& field) {
            field = !hasParam || param != 0;
            s.format = -1;
        };
        switch (entry.word) {
        case Word::SkipDest:
            s.dest = Dest::Skip;
            break;
        case Word::FontTable:
            s.dest = Dest::FontTable;
            // Any partial entry is dropped when a new font table starts.
            resetFontName();
            m_fontNumber = -1;
            break;
        case Word::ColorTable:
            s.dest = Dest::ColorTable;
            break;
        case Word::Ansi:
            m_codePage = 1252;
            break;
        case Word::Mac:
            m_codePage = 10000;
            break;
        case Word::Pc:
            m_codePage = 437;
            break;
        case Word::Pca:
            m_codePage = 850;
            break;
        case Word::AnsiCpg:
            // Values that are missing or not positive, and values of 100000 or more, leave the
            // code page unchanged.
            if (hasParam && param > 0 && param < 100000)
                m_codePage = int(param);
            break;
        case Word::Deff:
            m_defaultFont = int(param);
            // Formats that fall back to the default font have to be worked out again.
            ++m_generation;
            break;
        case Word::F:
            if (s.dest == Dest::FontTable) {
                // A name read so far belongs to the previous number, so it is committed first.
                if (!m_fontName.isEmpty())
                    commitFont(); // an entry that ended without ";"
                resetFontName();
                m_fontNumber = int(param);
                m_fontCodePage = 0;
            } else {
                s.font = int(param);
                s.format = -1;
            }
            break;
        case Word::FCharset:
            if (s.dest == Dest::FontTable)
                m_fontCodePage = codePageOfCharset(param);
            break;
        case Word::Red:
        case Word::Green:
        case Word::Blue:
            if (s.dest == Dest::ColorTable) {
                // Components are clamped to 0-255, and any one of them marks the entry as set.
                const int value = int(std::clamp<qint64>(param, 0, 255));
                (entry.word == Word::Red     ? m_red
                 : entry.word == Word::Green ? m_green
                                             : m_blue) = value;
                m_colorSet = true;
            }
            break;
        case Word::B:
            flag(s.bold);
            break;
        case Word::I:
            flag(s.italic);
            break;
        case Word::Ul:
            flag(s.underline);
            break;
        case Word::UlNone:
            s.underline = false;
            s.format = -1;
            break;
        case Word::Plain:
            s.bold = s.italic = s.underline = false;
            // \plain resets the font to \deff and the colour to the first table entry, not to the
            // automatic colour.
            s.font = m_defaultFont;
            s.halfPoints = DefaultHalfPoints;
            s.color = 0;
            s.format = -1;
            break;
        case Word::Fs:
            s.halfPoints = hasParam && param > 0
                               ? int(std::clamp<qint64>(param, MinHalfPoints, MaxHalfPoints))
                               : DefaultHalfPoints;
            s.format = -1;
            break;
        case Word::Cf:
            // Clamped so that the int conversion cannot wrap.
            s.color = int(std::clamp<qint64>(param, -1, ParamLimit));
            s.format = -1;
            break;
        case Word::Uc:
            // A fallback of more than 16 characters is cut to 16.
            s.uc = int(std::clamp<qint64>(param, 0, 16));
            break;
        case Word::U:
            if (hasParam)
                unicode(param);
            break;
        case Word::Par:
            lineBreak();
            break;
        case Word::Tab:
            if (s.dest == Dest::Text)
                appendText("\t", 1);
            break;
        case Word::Char:
            emitCodePoint(entry.cp);
            break;
        case Word::Bin:
            break;
        }
    }

    // Handles a backslash followed by a non-letter; m_pos is on that character.
    void controlSymbol(char c)
    {
        const qsizetype n = m_data.size();
        const char* p = m_data.data();
        // A hex escape gives one raw byte to decode. When it is incomplete, only the quote is
        // consumed and the characters after it are read as text.
        if (c == '\'') {
            ++m_pos;
            const int high = m_pos < n ? hexDigit(p[m_pos]) : -1;
            const int low = m_pos + 1 < n ? hexDigit(p[m_pos + 1]) : -1;
            if (high < 0 || low < 0)
                return;
            m_pos += 2;
            if (!skipOne())
                m_bytes.append(char(high << 4 | low));
            return;
        }
        // An escaped backslash or brace right after a lead byte is that character's second byte,
        // so it is decoded with the lead byte.
        if ((c == '\\' || c == '{' || c == '}') && endsInLeadByte()) {
            ++m_pos; // the second byte of a two-byte character
            if (!skipOne()) {
                m_bytes.append(c);
                flushBytes();
            }
            return;
        }
        flushBytes();
        ++m_pos;
        // "\*" marks its group as a destination to skip. This is not counted as a skipped fallback
        // character.
        if (c == '*') {
            state().dest = Dest::Skip;
            return;
        }
        if (skipOne())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // In the font table an escaped ";" cannot reach here, but an escaped brace or
            // backslash becomes part of the name.
            textChar(c);
            break;
        case '~':
            // "\~" is a no-break space.
            emitCodePoint(0x00A0);
            break;
        case '_':
            // "\_" is a non-breaking hyphen.
            emitCodePoint(0x2011);
            break;
        // A backslash before a raw line end is a paragraph break.
        case '\r':
        case '\n':
            lineBreak();
            break;
        case '\t':
            if (state().dest == Dest::Text)
                appendText("\t", 1);
            break;
        default:
            break; // "\-", "\|", "\:" and anything unknown show nothing
        }
    }

    QByteArrayView m_data;
    QByteArrayView m_lineBreak;
    qsizetype m_pos = 0;
    RtfDocument m_doc;
    std::vector<State> m_stack;
    // The number of open groups past MaxDepth that have no state of their own.
    size_t m_overflow = 0;
    // Set once any group has been opened, so that only the outer group's close ends reading.
    bool m_opened = false;
    bool m_done = false;
    int m_ucSkip = 0;
    char32_t m_highSurrogate = 0;
    // 8-bit bytes gathered for decoding together by flushBytes.
    QByteArray m_bytes;

    // The document's code page; \ansi, \mac, \pc, \pca and \ansicpg change it.
    int m_codePage = 1252;
    std::map<int, QStringDecoder> m_decoders;

    // Keyed by \f number; a table entry with the same number replaces the earlier one.
    QHash<int, Font> m_fonts;
    QList<QString> m_faces;
    QHash<QString, int> m_faceIndex;
    int m_defaultFont = -1;
    // The name, number and character-set code page of the font-table entry being read.
    QString m_fontName;
    bool m_fontNameFull = false;
    int m_fontNumber = -1;
    int m_fontCodePage = 0;

    // The colour table in order; a state's colour is an index into it.
    QList<QColor> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;

    // Changes whenever the font or colour table does.
    unsigned m_generation = 1;
    // The last format index returned; 0 until the first one is made.
    int m_format = 0;
    // Finds the index of a format that already exists, so every distinct format is stored once in
    // m_doc.formats.
    QHash<FormatKey, int> m_formatIndex;
};

} // namespace

// Checks only the prefix; readRtf does not need it.
bool looksLikeRtf(QByteArrayView data)
{
    return data.startsWith(RtfSignature);
}

RtfDocument readRtf(QByteArrayView data, QByteArrayView lineBreak)
{
    // Parses the whole input in one pass, inserting lineBreak for every paragraph break.
    return Reader(data, lineBreak).run();
}

} // namespace platform
