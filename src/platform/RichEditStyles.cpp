// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEditStyles.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Each pair takes two styles: an even one and, with the low bit set, its blank variant. Styles 32
// to 39 are skipped, so pair 15 gives 30 and pair 16 gives 40.
int pairStyle(int pair)
{
    return pair < 16 ? 2 * pair : 2 * pair + 8;
}

// This inverts pairStyle. The blank bit is dropped first, so 41 becomes 40, which is pair 16. Any
// style from 32 to 39 falls back to pair 0.
int pairOfStyle(int style)
{
    style &= 0xFE;
    if (style < 32)
        return style / 2;
    if (style < 40)
        return 0;
    return (style - 8) / 2;
}

namespace {

// What formatDistance compares, with the face as a number: faces equal but for
// case share one, so comparing two formats never reads a font name.
struct Look
{
    int face = 0;
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // The three channels stay 0 unless the colour is valid, so two uncoloured looks never differ
    // by colour.
    bool colored = false;
    int red = 0;
    int green = 0;
    int blue = 0;
};

Look lookOf(const RtfCharFormat& format, int face)
{
    Look look;
    look.face = face;
    look.halfPoints = format.halfPoints;
    look.bold = format.bold;
    look.italic = format.italic;
    look.underline = format.underline;
    look.colored = format.color.isValid();
    if (look.colored) {
        look.red = format.color.red();
        look.green = format.color.green();
        look.blue = format.color.blue();
    }
    return look;
}

// Weights: a different face adds 8, and each differing bold, italic or underline flag adds 6. Size
// adds one per point, so 24 against 20 half points adds 2. Colour on one side only adds 6. With
// colour on both sides, the summed channel differences are divided by 64. For example, bold 12 pt
// against plain 10 pt scores 6 + 2 = 8.
int distance(const Look& a, const Look& b)
{
    int d = 0;
    if (a.face != b.face)
        d += 8;
    d += (a.bold != b.bold) * 6 + (a.italic != b.italic) * 6 + (a.underline != b.underline) * 6;
    d += std::abs(a.halfPoints - b.halfPoints) / 2;
    if (a.colored != b.colored)
        d += 6;
    else if (a.colored)
        d += (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue)) /
             64;
    return d;
}

// Numbers the faces of formats, equal but for case sharing a number. A document
// repeats a few faces over many formats, mostly as shared copies of one string,
// so a face is looked at by its characters only the first time its copy turns up.
class FaceNumbers
{
public:
    // The fast path keys on the address and length of the string's characters, so shared copies of
    // one face skip folding. A face seen for the first time is folded, and it either finds the
    // number of an equal face or takes the next free one, counting from 0.
    int of(const QString& face)
    {
        const std::pair<const QChar*, qsizetype> data(face.constData(), face.size());
        const auto shared = m_byData.constFind(data);
        if (shared != m_byData.cend())
            return *shared;
        const QString key = folded(face);
        auto known = m_byFold.constFind(key);
        if (known == m_byFold.cend())
            known = m_byFold.insert(key, int(m_byFold.size()));
        const int number = *known;
        m_byData.insert(data, number);
        return number;
    }

private:
    // Two faces compare equal without case exactly when these are equal: each
    // character folded alone, the way QString::compare folds (a high surrogate
    // as it is, the character of a pair in full at its low one).
    static QString folded(const QString& face)
    {
        QString key;
        key.reserve(face.size() + 4);
        for (qsizetype i = 0; i < face.size(); ++i) {
            const QChar c = face.at(i);
            if (c.isLowSurrogate() && i > 0 && face.at(i - 1).isHighSurrogate()) {
                const char32_t cp = QChar::toCaseFolded(QChar::surrogateToUcs4(face.at(i - 1), c));
                key.append(QChar(QChar::highSurrogate(cp)));
                key.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                key.append(QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode())))));
            }
        }
        return key;
    }

    // The address-and-length key used by the fast path, mapped to the face's number.
    QHash<std::pair<const QChar*, qsizetype>, int> m_byData;
    QHash<QString, int> m_byFold;
};

} // namespace

// Only the two faces' equality matters here: a shares number 0 with b when they match without
// case, otherwise b gets 1. The face term is therefore 0 or 8.
int formatDistance(const RtfCharFormat& a, const RtfCharFormat& b)
{
    const int faceOfB = a.face.compare(b.face, Qt::CaseInsensitive) == 0 ? 0 : 1;
    return distance(lookOf(a, 0), lookOf(b, faceOfB));
}

// Each run's length is added to the slot of its format index, so run.format must be below
// formats.size(). Formats that no run uses stay at 0.
std::vector<qsizetype> bytesPerFormat(const RtfDocument& doc)
{
    std::vector<qsizetype> used(static_cast<size_t>(doc.formats.size()), 0);
    for (const RtfRun& run : doc.runs)
        used[static_cast<size_t>(run.format)] += run.length;
    return used;
}

// Formats are ranked by bytes used, largest first. The stable sort keeps ties in index order. The
// first StylePairs formats in that ranking each get a pair of their own. Every later one shares
// the pair whose look is nearest, with ties going to the lowest pair number.
StylePairAssignment assignStylePairs(const QList<RtfCharFormat>& formats,
                                     const std::vector<qsizetype>& used)
{
    std::vector<int> order(static_cast<size_t>(formats.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return used[static_cast<size_t>(a)] > used[static_cast<size_t>(b)];
    });
    StylePairAssignment result;
    result.pairOfFormat.assign(order.size(), 0);
    QList<RtfCharFormat>& pairs = result.pairFormats;
    std::vector<Look> pairLooks;
    FaceNumbers faces;
    for (const int format : order) {
        const RtfCharFormat& f = formats.at(format);
        const Look look = lookOf(f, faces.of(f.face));
        if (pairs.size() < StylePairs) {
            result.pairOfFormat[static_cast<size_t>(format)] = static_cast<int>(pairs.size());
            pairs.append(f);
            pairLooks.push_back(look);
            continue;
        }
        int best = 0;
        int bestDistance = INT_MAX;
        for (int pair = 0; pair < pairs.size(); ++pair) {
            const int d = distance(look, pairLooks[static_cast<size_t>(pair)]);
            if (d < bestDistance) {
                best = pair;
                bestDistance = d;
            }
        }
        result.pairOfFormat[static_cast<size_t>(format)] = best;
    }
    return result;
}

// One style byte is written per text byte, with the blank bit added on spaces and tabs.
void styleBlanks(const char* text, qsizetype length, int style, char* styles)
{
    for (qsizetype i = 0; i < length; ++i)
        styles[i] = static_cast<char>(style | (isBlank(text[i]) ? BlankStyle : 0));
}

// Styles are packed into one StyleChunk-sized buffer across run boundaries, and put receives each
// full chunk and then the partial remainder. Output follows the runs' order back to back, so it
// lines up with the text only if the runs cover it in order.
void styleRuns(const RtfDocument& doc, const std::vector<int>& pairOfFormat,
               const std::function<void(const char*, qsizetype)>& put)
{
    std::vector<char> styles(static_cast<size_t>(StyleChunk));
    qsizetype filled = 0;
    for (const RtfRun& run : doc.runs) {
        const int style = pairStyle(pairOfFormat[static_cast<size_t>(run.format)]);
        const qsizetype end = run.start + run.length;
        for (qsizetype at = run.start; at < end;) {
            const qsizetype length = std::min<qsizetype>(end - at, StyleChunk - filled);
            styleBlanks(doc.text.constData() + at, length, style, styles.data() + filled);
            filled += length;
            at += length;
            if (filled == StyleChunk) {
                put(styles.data(), filled);
                filled = 0;
            }
        }
    }
    if (filled > 0)
        put(styles.data(), filled);
}

// The input alternates a text byte and its style byte. A style whose pair is at or beyond pairs is
// reset to style 0 before the blank bit is reapplied.
void restyleBlanks(const char* styledText, qsizetype length, int pairs, char* styles)
{
    for (qsizetype i = 0; i < length; ++i) {
        const int pair = pairOfStyle(static_cast<unsigned char>(styledText[2 * i + 1]));
        const int style = pair < pairs ? pairStyle(pair) : 0;
        styles[i] = static_cast<char>(style | (isBlank(styledText[2 * i]) ? BlankStyle : 0));
    }
}

// These are width units per byte: a tab counts tabWidth (clamped to 1..255), control bytes 6,
// bytes from 0x80 up 4, others 1, and line breaks 0.
LineWidthBound::LineWidthBound(int tabWidth)
{
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char units = 1;
        if (byte == '\t')
            units = static_cast<unsigned char>(std::clamp(tabWidth, 1, 255));
        else if (byte < 0x20 || byte == 0x7f)
            units = 6;
        else if (byte >= 0x80)
            units = 4;
        m_units[byte] = units;
    }
    m_units[static_cast<unsigned char>('\n')] = 0;
    m_units[static_cast<unsigned char>('\r')] = 0;
}

// The line width runs on across calls, so a line split between chunks is summed whole. With a tab
// width of 4, "ab\tc" adds 1 + 1 + 4 + 1 = 7. Scanning stops once the widest line reaches Enough.
void LineWidthBound::feed(const char* text, qsizetype length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    long current = m_current;
    long widest = m_widest;
    for (qsizetype i = 0; i < length && widest < Enough; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == '\n' || byte == '\r') {
            widest = std::max(widest, current);
            current = 0;
        } else {
            current += m_units[byte];
        }
    }
    m_current = current;
    // The unfinished line counts too, capped at Enough. Once Enough is reached, the current width
    // is pinned there, so the result saturates.
    m_widest = std::max(widest, std::min(current, Enough));
    if (m_widest >= Enough)
        m_current = Enough;
}

} // namespace platform
