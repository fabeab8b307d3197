// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEditStyles.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

int pairStyle(int pair)
{
    return pair < 16 ? 2 * pair : 2 * pair + 8;
}

int pairOfStyle(int style)
{
    style &= 0xFE;
    if (style < 32)
        return style / 2;
    if (style < 40)
        return 0;
    return (style - 8) / 2;
}

int formatDistance(const RtfCharFormat& a, const RtfCharFormat& b)
{
    int d = 0;
    if (a.face.compare(b.face, Qt::CaseInsensitive) != 0)
        d += 8;
    d += (a.bold != b.bold) * 6 + (a.italic != b.italic) * 6 + (a.underline != b.underline) * 6;
    d += std::abs(a.halfPoints - b.halfPoints) / 2;
    if (a.color.isValid() != b.color.isValid())
        d += 6;
    else if (a.color.isValid())
        d +=
            (std::abs(a.color.red() - b.color.red()) + std::abs(a.color.green() - b.color.green()) +
             std::abs(a.color.blue() - b.color.blue())) /
            64;
    return d;
}

std::vector<qsizetype> bytesPerFormat(const RtfDocument& doc)
{
    std::vector<qsizetype> used(static_cast<size_t>(doc.formats.size()), 0);
    for (const RtfRun& run : doc.runs)
        used[static_cast<size_t>(run.format)] += run.length;
    return used;
}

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
    for (const int format : order) {
        const RtfCharFormat& f = formats.at(format);
        if (pairs.size() < StylePairs) {
            result.pairOfFormat[static_cast<size_t>(format)] = static_cast<int>(pairs.size());
            pairs.append(f);
            continue;
        }
        int best = 0;
        int bestDistance = INT_MAX;
        for (int pair = 0; pair < pairs.size(); ++pair) {
            const int d = formatDistance(f, pairs.at(pair));
            if (d < bestDistance) {
                best = pair;
                bestDistance = d;
            }
        }
        result.pairOfFormat[static_cast<size_t>(format)] = best;
    }
    return result;
}

void styleBlanks(const char* text, qsizetype length, int style, char* styles)
{
    for (qsizetype i = 0; i < length; ++i)
        styles[i] = static_cast<char>(style | (isBlank(text[i]) ? BlankStyle : 0));
}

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

void restyleBlanks(const char* styledText, qsizetype length, int pairs, char* styles)
{
    for (qsizetype i = 0; i < length; ++i) {
        const int pair = pairOfStyle(static_cast<unsigned char>(styledText[2 * i + 1]));
        const int style = pair < pairs ? pairStyle(pair) : 0;
        styles[i] = static_cast<char>(style | (isBlank(styledText[2 * i]) ? BlankStyle : 0));
    }
}

} // namespace platform
