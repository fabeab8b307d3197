// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/RichEditStyles.h"

#include <QSet>

using platform::BlankStyle;
using platform::RtfCharFormat;
using platform::StyleChunk;
using platform::StylePairs;

// Registers RtfCharFormat with Qt's meta-type system so that QTest data columns of
// QList<RtfCharFormat> can hold it in a QVariant.
Q_DECLARE_METATYPE(platform::RtfCharFormat)

namespace {

// Builds a format that differs from a default one only in face and size, so the rows below can
// tell formats apart by size alone; halfPoints is in half-points, so 20 means 10 points.
RtfCharFormat sized(int halfPoints, const QString& face = QString())
{
    RtfCharFormat format;
    format.face = face;
    format.halfPoints = halfPoints;
    return format;
}

// count formats in the sizes first, first + step, ...
QList<RtfCharFormat> sizes(int count, int first, int step, const QString& face = QString())
{
    QList<RtfCharFormat> formats;
    for (int i = 0; i < count; ++i)
        formats.append(sized(first + i * step, face));
    return formats;
}

// first, first + step, ... (count of them)
QList<int> counting(int first, int count, int step = 1)
{
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list.append(first + i * step);
    return list;
}

// Goes through unsigned char so that style bytes above 127 come out as 128 to 255; read through a
// plain char, 254 could come out as -2 and never equal the expected list.
QList<int> toInts(const char* styles, qsizetype length)
{
    QList<int> list;
    for (qsizetype i = 0; i < length; ++i)
        list.append(static_cast<unsigned char>(styles[i]));
    return list;
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows that QFETCH reads in
// the slot of the same name.
class RichEditStylesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pairs 0 to 15 take styles 0 to 30, and the next pair jumps to 40, which leaves 32 to 39
    // free; the last pair sits on 254 so that its blank twin, 255, still fits in a byte.
    void pairStyles_data()
    {
        QTest::addColumn<int>("pair");
        QTest::addColumn<int>("style");
        QTest::newRow("first pair: plain text's style") << 0 << 0;
        QTest::newRow("last pair before the component's styles") << 15 << 30;
        QTest::newRow("first pair after the component's styles") << 16 << 40;
        QTest::newRow("last pair: the last style byte") << StylePairs - 1 << 254;
    }

    // The third check shows that pairOfStyle ignores the BlankStyle bit, so a blank byte maps back
    // to the same pair as the words around it.
    void pairStyles()
    {
        QFETCH(int, pair);
        QFETCH(int, style);
        QCOMPARE(platform::pairStyle(pair), style);
        QCOMPARE(platform::pairOfStyle(style), pair);
        QCOMPARE(platform::pairOfStyle(style | BlankStyle), pair);
    }

    void everyPairHasABlankTwinOutsideTheComponentsStyles()
    {
        // Holds every style and twin seen so far; meeting one again would mean two pairs share a
        // byte, and text in that byte could not be mapped back to one pair.
        QSet<int> taken;
        for (int pair = 0; pair < StylePairs; ++pair) {
            const int style = platform::pairStyle(pair);
            // If a base style already had the BlankStyle bit, style | BlankStyle would equal it,
            // and the words and blanks of that pair could not be told apart.
            QCOMPARE(style & BlankStyle, 0);
            for (const int s : {style, style | BlankStyle}) {
                QVERIFY2(s < 32 || s > 39, qPrintable(QString::number(s)));
                QVERIFY(s <= 255);
                QVERIFY2(!taken.contains(s), qPrintable(QString::number(s)));
                taken.insert(s);
                QCOMPARE(platform::pairOfStyle(s), pair);
            }
        }
        // Text in one of the component's own styles is shown in the first pair.
        for (int style = 32; style < 40; ++style)
            QCOMPARE(platform::pairOfStyle(style), 0);
    }

    // formats and used run in parallel, with used[i] being how much of format i the document
    // holds; pairOfFormat is the expected pair of each format, and formatOfPair is the index of
    // the format each pair shows, its length being the number of pairs handed out.
    void assignStylePairs_data()
    {
        QTest::addColumn<QList<RtfCharFormat>>("formats");
        QTest::addColumn<QList<qsizetype>>("used");
        QTest::addColumn<QList<int>>("pairOfFormat");
        QTest::addColumn<QList<int>>("formatOfPair");

        QTest::newRow("no formats")
            << QList<RtfCharFormat>() << QList<qsizetype>() << QList<int>() << QList<int>();

        // Sorting by use (30, 12, 5, 0) puts format 1 on pair 0, format 3 on pair 1, format 0 on
        // pair 2 and format 2 on pair 3; a format with no use still gets a pair while pairs are
        // left.
        QTest::newRow("fewer formats than pairs: the most used first")
            << sizes(4, 20, 2) << QList<qsizetype>{5, 30, 0, 12} << QList<int>{2, 0, 3, 1}
            << QList<int>{1, 3, 0, 2};

        QTest::newRow("equal use keeps the document's order")
            << sizes(3, 20, 2) << QList<qsizetype>{7, 7, 7} << QList<int>{0, 1, 2}
            << QList<int>{0, 1, 2};

        {
            RtfCharFormat bold;
            bold.bold = true;
            RtfCharFormat italic;
            italic.italic = true;
            // Uses of 3, 40 and 2 put the default format, index 1, on pair 0, bold on pair 1 and
            // italic on pair 2.
            QTest::newRow("the default format, most used, on pair 0 where typed text goes")
                << QList<RtfCharFormat>{bold, RtfCharFormat(), italic} << QList<qsizetype>{3, 40, 2}
                << QList<int>{1, 0, 2} << QList<int>{1, 0, 2};
        }

        {
            // Use grows with the index, so the order comes out reversed: the last format is on
            // pair 0 and format 0 is on the last pair, which is what counting(StylePairs - 1,
            // StylePairs, -1) lists for both columns.
            QList<qsizetype> used;
            for (int i = 0; i < StylePairs; ++i)
                used.append(i + 1);
            QTest::newRow("exactly as many formats as pairs: each its own")
                << sizes(StylePairs, 20, 2) << used << counting(StylePairs - 1, StylePairs, -1)
                << counting(StylePairs - 1, StylePairs, -1);
        }

        {
            // Sizes 20, 22, ...; the first, the least used, has no pair of its own.
            QList<qsizetype> used(StylePairs + 1, 10);
            // All the other formats tie at 10 and keep their order, so format 1 gets pair 0,
            // format 2 gets pair 1, and so on; format 0, at size 20, shares pair 0 with format 1,
            // whose size of 22 is the nearest.
            used[0] = 1;
            QTest::newRow("one format more than pairs: the least used, though first, shares")
                << sizes(StylePairs + 1, 20, 2) << used << QList<int>{0} + counting(0, StylePairs)
                << counting(1, StylePairs);
        }

        // Pair k shows size 20 + 4k; the formats past the pairs are used least.
        const QList<RtfCharFormat> spaced = sizes(StylePairs, 20, 4);
        // Every spaced format is used 10 times, so the extras, used once, sort last and are the
        // ones left without a pair of their own.
        const QList<qsizetype> spacedUse(StylePairs, 10);
        // Size 101 is 1 away from pair 20's 100 and 3 away from pair 21's 104, so it goes to pair
        // 20; size 141 is 1 away from pair 30's 140.
        QTest::newRow("more formats than pairs: the nearest size")
            << spaced + QList<RtfCharFormat>{sized(101), sized(141)}
            << spacedUse + QList<qsizetype>{1, 1} << counting(0, StylePairs) + QList<int>{20, 30}
            << counting(0, StylePairs);
        // Size 102 is 2 away from both pair 20's 100 and pair 21's 104, and the lower pair wins.
        QTest::newRow("more formats than pairs: a tie goes to the lower pair")
            << spaced + QList<RtfCharFormat>{sized(102)} << spacedUse + QList<qsizetype>{1}
            << counting(0, StylePairs) + QList<int>{20} << counting(0, StylePairs);
        // Size 2 lies below every pair and goes to pair 0 at 20; size 4000 lies above every pair
        // and goes to the last pair, at 20 + 4 × (StylePairs - 1).
        QTest::newRow("more formats than pairs: far off in size still gets the nearest")
            << spaced + QList<RtfCharFormat>{sized(2), sized(4000)}
            << spacedUse + QList<qsizetype>{1, 1}
            << counting(0, StylePairs) + QList<int>{0, StylePairs - 1} << counting(0, StylePairs);

        {
            // Pairs 0-61 in no face, 62-123 in Times, both in sizes 20, 24, ...
            const int half = StylePairs / 2;
            // Both halves hold sizes 20 to 20 + 4 × (half - 1), so size 60 is at index 10 in each
            // half; with equal use, each format's pair index equals its format index.
            const QList<RtfCharFormat> faces =
                sizes(half, 20, 4) + sizes(half, 20, 4, QStringLiteral("Times"));
            // "TIMES" at size 60 matches the Times format at index half + 10 rather than the
            // faceless one at index 10.
            QTest::newRow("more formats than pairs: a face matches in any letter case")
                << faces + QList<RtfCharFormat>{sized(60, QStringLiteral("TIMES"))}
                << spacedUse + QList<qsizetype>{1}
                << counting(0, StylePairs) + QList<int>{half + 10} << counting(0, StylePairs);
            RtfCharFormat boldTimes = sized(60, QStringLiteral("Times"));
            boldTimes.bold = true;
            // The Times pair at size 60 is not bold, yet it is still the one chosen for this bold
            // format.
            QTest::newRow("more formats than pairs: same face and size, though not bold")
                << faces + QList<RtfCharFormat>{boldTimes} << spacedUse + QList<qsizetype>{1}
                << counting(0, StylePairs) + QList<int>{half + 10} << counting(0, StylePairs);
            // Both faces differ from it: a tie, so the lower pair.
            QTest::newRow("more formats than pairs: a longer face is another face")
                << faces + QList<RtfCharFormat>{sized(60, QStringLiteral("Times New"))}
                << spacedUse + QList<qsizetype>{1} << counting(0, StylePairs) + QList<int>{10}
                << counting(0, StylePairs);
            // Ä and ä differ only in case outside ASCII, so the extra format still matches the
            // face of the second half.
            const QList<RtfCharFormat> accented =
                sizes(half, 20, 4) + sizes(half, 20, 4, QStringLiteral("\u00c4rial"));
            QTest::newRow("more formats than pairs: non-ASCII letters match in any case")
                << accented + QList<RtfCharFormat>{sized(60, QStringLiteral("\u00e4RIAL"))}
                << spacedUse + QList<qsizetype>{1}
                << counting(0, StylePairs) + QList<int>{half + 10} << counting(0, StylePairs);
        }
    }

    // pairFormats is compared by value against formats, so it holds the format each pair shows, in
    // pair order.
    void assignStylePairs()
    {
        QFETCH(QList<RtfCharFormat>, formats);
        QFETCH(QList<qsizetype>, used);
        QFETCH(QList<int>, pairOfFormat);
        QFETCH(QList<int>, formatOfPair);

        const platform::StylePairAssignment assignment =
            platform::assignStylePairs(formats, std::vector<qsizetype>(used.begin(), used.end()));
        QCOMPARE(QList<int>(assignment.pairOfFormat.begin(), assignment.pairOfFormat.end()),
                 pairOfFormat);
        QCOMPARE(assignment.pairFormats.size(), formatOfPair.size());
        for (int pair = 0; pair < formatOfPair.size(); ++pair)
            QCOMPARE(assignment.pairFormats.at(pair), formats.at(formatOfPair.at(pair)));
    }

    // Format 1 has runs of 2 and 4 bytes, 6 in all, and format 0 has runs of 3 and 1, 4 in all;
    // format 2 has no runs and gets a 0 entry rather than being left out.
    void bytesPerFormatAddsUpTheRuns()
    {
        platform::RtfDocument doc;
        doc.text = "abcdefghij";
        doc.formats = sizes(3, 20, 2);
        // Read as start, length and format, these runs tile the ten bytes of text with no gap.
        doc.runs = {{0, 2, 1}, {2, 3, 0}, {5, 4, 1}, {9, 1, 0}};
        QCOMPARE(platform::bytesPerFormat(doc), (std::vector<qsizetype>{4, 6, 0}));
    }

    // Pieces are fed in order, split anywhere; the bound is of the widest line.
    void lineWidthBound_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<long>("widest");
        using L = QByteArrayList;
        QTest::newRow("empty") << L{} << 0L;
        // The \r before \n adds no width, so 5 wins over 2 and 3.
        QTest::newRow("widest line wins") << L{"ab\nabcde\r\nabc"} << 5L;
        // The line "abc" + "de" + "f" spans three pieces and counts 6, so the width carries across
        // feed calls.
        QTest::newRow("a line split over pieces") << L{"ab\nabc", "de", "f\nx"} << 6L;
        QTest::newRow("last line unended") << L{"a\n", "abcdefg"} << 7L;
        // With the bound built for 8, 'a' counts 1, the tab 8 and 'b' 1, giving 10.
        QTest::newRow("a tab counts a tab stop") << L{"a\tb"} << 10L;
        QTest::newRow("a control character its mnemonic") << L{QByteArray("a\0b", 3)} << 8L;
        // The two bytes of a valid UTF-8 é and a stray 0xff count 4 each, 12 in all.
        QTest::newRow("non-ASCII, valid or not, four a byte") << L{"\xc3\xa9\xff"} << 12L;
        // The first piece alone is 3000 wide, and the line reaches 6000 before "\nc"; widest()
        // reports Enough rather than the full width.
        QTest::newRow("stops at Enough") << L{QByteArray(3000, 'a'), QByteArray(3000, 'b'), "\nc"}
                                         << platform::LineWidthBound::Enough;
    }
    void lineWidthBound()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(long, widest);
        platform::LineWidthBound bound(8);
        for (const QByteArray& piece : pieces)
            bound.feed(piece.constData(), piece.size());
        QCOMPARE(bound.widest(), widest);
    }

    // Rows give the text, the pair's style and the style expected for each byte: spaces and tabs
    // get the blank twin (the style plus one in these rows), and every other byte keeps the style.
    void styleBlanks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<int>>("styles");
        QTest::newRow("plain words, blanks and tabs")
            << QByteArray("ab c\td") << 0 << QList<int>{0, 0, 1, 0, 1, 0};
        // Of the bytes a, \r, \n, space and b, only the space becomes 1.
        QTest::newRow("line breaks are no blanks")
            << QByteArray("a\r\n b") << 0 << QList<int>{0, 0, 0, 1, 0};
        QTest::newRow("non-ASCII and NUL bytes are word bytes")
            << QByteArray("\xc3\xa9 \0x", 5) << 0 << QList<int>{0, 0, 1, 0, 0};
        QTest::newRow("a pair's style and its twin")
            << QByteArray("ab c") << 40 << QList<int>{40, 40, 41, 40};
        // In " x" at style 254, the blank gets 255, the top byte value.
        QTest::newRow("the last pair") << QByteArray(" x") << 254 << QList<int>{255, 254};
        QTest::newRow("nothing") << QByteArray() << 0 << QList<int>();
    }

    void styleBlanks()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, style);
        QFETCH(QList<int>, styles);
        // The buffer is one byte longer than the text and filled with 0x7f, so its last byte is a
        // sentinel that shows whether styleBlanks wrote past the given length.
        std::vector<char> out(static_cast<size_t>(text.size()) + 1, '\x7f');
        platform::styleBlanks(text.constData(), text.size(), style, out.data());
        QCOMPARE(toInts(out.data(), text.size()), styles);
        QCOMPARE(out.back(), '\x7f'); // nothing written past the end
    }

    // before holds each byte's current style and pairs the number of pairs in use; after is each
    // byte's new style: the pair of its old style, moved to pair 0 when that pair is not in use,
    // with the twin set for blanks and cleared for other bytes.
    void restyleBlanks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<QList<int>>("after");
        // Style 40 is pair 16 and style 2 is pair 1, both under 20, so only the space changes, to
        // 41.
        QTest::newRow("each byte keeps its pair")
            << QByteArray("ab cd") << QList<int>{40, 40, 40, 2, 2} << 20
            << QList<int>{40, 40, 41, 2, 2};
        QTest::newRow("typed text in style 0 stays in pair 0")
            << QByteArray("x y") << QList<int>{0, 0, 0} << 3 << QList<int>{0, 1, 0};
        QTest::newRow("a word typed over a blank loses the twin")
            << QByteArray("x") << QList<int>{41} << 20 << QList<int>{40};
        QTest::newRow("a blank typed into a word gets the twin")
            << QByteArray(" ") << QList<int>{40} << 20 << QList<int>{41};
        // With 16 pairs in use, the pairs run from 0 to 15, so style 40 (pair 16) and its twin 41
        // fall back to 0, and the space to 1.
        QTest::newRow("a pair not in use goes to pair 0")
            << QByteArray("a b") << QList<int>{40, 41, 40} << 16 << QList<int>{0, 1, 0};
        // Styles 33, 32 and 39 belong to no pair, so they map to pair 0, with the space getting
        // its twin.
        QTest::newRow("the component's own styles go to pair 0")
            << QByteArray("a b") << QList<int>{33, 32, 39} << 20 << QList<int>{0, 1, 0};
        QTest::newRow("the last pair")
            << QByteArray("a ") << QList<int>{254, 254} << StylePairs << QList<int>{254, 255};
    }

    void restyleBlanks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, before);
        QFETCH(int, pairs);
        QFETCH(QList<int>, after);
        // As the component hands it out: each byte followed by its style.
        QByteArray styled;
        // Interleaves text[i] and before[i], so styled holds 2 × n bytes while restyleBlanks is
        // told n.
        for (qsizetype i = 0; i < text.size(); ++i)
            styled.append(text.at(i)).append(static_cast<char>(before.at(i)));
        std::vector<char> out(static_cast<size_t>(text.size()));
        platform::restyleBlanks(styled.constData(), text.size(), pairs, out.data());
        QCOMPARE(toInts(out.data(), text.size()), after);
    }

    // The lengths sit around StyleChunk so that the output must be cut into pieces in the middle
    // of a run, exactly at a run's end, and more than twice within one run.
    void styleRuns_data()
    {
        QTest::addColumn<QList<int>>("runLengths");
        const int chunk = static_cast<int>(StyleChunk);
        QTest::newRow("no runs") << QList<int>();
        QTest::newRow("short runs in one piece") << QList<int>{3, 5, 1};
        QTest::newRow("a run across a piece's end") << QList<int>{chunk - 2, 5};
        QTest::newRow("runs ending with a piece") << QList<int>{chunk / 2, chunk / 2, 4};
        QTest::newRow("one run of more than two pieces") << QList<int>{2 * chunk + 7};
    }

    void styleRuns()
    {
        QFETCH(QList<int>, runLengths);
        // Formats 0, 1, 2 in turn, shown in pairs 0, 16 and the last.
        const std::vector<int> pairOfFormat{0, 16, StylePairs - 1};
        platform::RtfDocument doc;
        doc.formats = sizes(3, 20, 2);
        QList<int> expected;
        for (int i = 0; i < runLengths.size(); ++i) {
            const qsizetype start = doc.text.size();
            for (int k = 0; k < runLengths.at(i); ++k) {
                // Indexing by start + k keeps the eight-byte pattern going across runs, so blanks
                // fall at varying offsets within each run.
                const char c = "ab cd\tef"[(start + k) % 8];
                doc.text.append(c);
                const int style = platform::pairStyle(pairOfFormat[static_cast<size_t>(i % 3)]);
                expected.append(c == ' ' || c == '\t' ? style | BlankStyle : style);
            }
            // Run i uses format i % 3, so neighbouring runs always differ in format.
            doc.runs.push_back({start, runLengths.at(i), i % 3});
        }

        QList<int> styles;
        // The callback may be called any number of times; each piece must be non-empty and at most
        // StyleChunk long, and the pieces joined in order must equal the per-byte styles.
        platform::styleRuns(doc, pairOfFormat, [&](const char* piece, qsizetype length) {
            QVERIFY(length > 0 && length <= StyleChunk);
            styles += toInts(piece, length);
        });
        QCOMPARE(styles, expected);
    }
};

NOTELOOM_TEST_MAIN(RichEditStylesTest)
#include "tst_richeditstyles.moc"
