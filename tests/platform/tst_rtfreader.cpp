// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/RtfReader.h"

#include <QFile>

using platform::readRtf;
using platform::RtfCharFormat;
using platform::RtfDocument;

namespace {

// Reads a file from the rtf folder under the NOTELOOM_FIXTURES path; qFatal ends the run when the
// file cannot be opened, so a missing fixture fails loudly instead of being parsed as empty data.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(NOTELOOM_FIXTURES "/rtf/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// One line per run: its text, then face, size in points, b/i/u and colour.
QStringList describe(const RtfDocument& doc)
{
    QStringList lines;
    for (const platform::RtfRun& run : doc.runs) {
        const RtfCharFormat& f = doc.formats.at(run.format);
        QString text = QString::fromUtf8(doc.text.mid(run.start, run.length));
        // Turns line breaks into '|' so that each run stays on one line in the expected lists, as
        // in "|second|line\tend".
        text.replace(u'\n', u'|');
        QString flags;
        if (f.bold)
            flags += u'b';
        if (f.italic)
            flags += u'i';
        if (f.underline)
            flags += u'u';
        // Halving gives points, so 24 half-points become 12 and 33 become 16.5; QString::arg
        // prints a whole number without ".0".
        lines.append(QStringLiteral("%1 / %2 %3 %4 %5")
                         .arg(text, f.face)
                         .arg(f.halfPoints / 2.0)
                         .arg(flags.isEmpty() ? QStringLiteral("-") : flags,
                              f.color.isValid() ? f.color.name() : QStringLiteral("auto")));
    }
    return lines;
}

// Checks the shape every read must have: runs start at byte 0 and follow each other with no gap or
// overlap, each with a positive length and a valid format index, and they end exactly at the
// text's end; no runs with no text also passes.
bool runsCoverText(const RtfDocument& doc)
{
    qsizetype at = 0;
    for (size_t i = 0; i < doc.runs.size(); ++i) {
        const platform::RtfRun& run = doc.runs[i];
        if (run.start != at || run.length <= 0 || run.format < 0 ||
            run.format >= doc.formats.size())
            return false;
        // Two neighbouring runs of the same format should have been one run, so this counts as a
        // failure too.
        if (i > 0 && doc.runs[i - 1].format == run.format)
            return false;
        at += run.length;
    }
    return at == doc.text.size();
}

} // namespace

class RtfReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only "{\rtf" at the very first byte counts: a leading space or a cut-off "{\rt" is rejected,
    // and no version digit is needed.
    void recognisesRtf()
    {
        QVERIFY(platform::looksLikeRtf("{\\rtf1\\ansi x}"));
        QVERIFY(platform::looksLikeRtf("{\\rtf"));
        QVERIFY(!platform::looksLikeRtf(" {\\rtf1"));
        QVERIFY(!platform::looksLikeRtf("{\\rt"));
        QVERIFY(!platform::looksLikeRtf("plain"));
    }

    void fixtures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");

        QTest::newRow("groups, bold, italic, breaks")
            << QByteArray("basic.rtf") << QStringLiteral("Hello bold and italic\nsecond\nline\tend")
            << QStringList{QStringLiteral("Hello  / Arial 12 - auto"),
                           QStringLiteral("bold / Arial 12 b auto"),
                           QStringLiteral(" and  / Arial 12 - auto"),
                           QStringLiteral("italic / Arial 12 i auto"),
                           QStringLiteral("|second|line\tend / Arial 12 - auto")};
        // The expected text has no picture data; it shows the field's result, "link text",
        // underlined in blue, and literal braces and a backslash from their escapes.
        QTest::newRow("word processor: tables, Unicode, field, picture")
            << QByteArray("wordpad.rtf")
            << QStringLiteral("Plain Bold Italic Under Red Big Times\n"
                              "Привет 😀 café Пр\n"
                              "link text\n"
                              "After picture {braces} and \\backslash\n"
                              "visible\n")
            << QStringList{QStringLiteral("Plain  / Calibri 11 - auto"),
                           QStringLiteral("Bold / Calibri 11 b auto"),
                           QStringLiteral("  / Calibri 11 - auto"),
                           QStringLiteral("Italic / Calibri 11 i auto"),
                           QStringLiteral("  / Calibri 11 - auto"),
                           QStringLiteral("Under / Calibri 11 u auto"),
                           QStringLiteral("  / Calibri 11 - auto"),
                           QStringLiteral("Red / Calibri 11 - #ff0000"),
                           QStringLiteral("  / Calibri 11 - auto"),
                           QStringLiteral("Big Times / Times New Roman 16 - auto"),
                           QStringLiteral("|Привет 😀 café  / Calibri 11 - auto"),
                           QStringLiteral("Пр / Courier New 11 - auto"),
                           QStringLiteral("| / Calibri 11 - auto"),
                           QStringLiteral("link text / Calibri 11 u #0000ff"),
                           QStringLiteral("|After picture {braces} and \\backslash|visible| / "
                                          "Calibri 11 - auto")};
        // With no font table the face is empty and the size is 12 points; groups still open at the
        // end of the file keep their text and formats.
        QTest::newRow("truncated inside nested groups")
            << QByteArray("truncated.rtf") << QStringLiteral("unclosed bold deeper")
            << QStringList{QStringLiteral("unclosed bold  /  12 b auto"),
                           QStringLiteral("deeper /  12 bi auto")};
        QTest::newRow("code page, \\uc2, \\bin")
            << QByteArray("cp1251.rtf") << QStringLiteral("Привет 日 x end")
            << QStringList{QStringLiteral("Привет 日 x end /  12 - auto")};
    }

    void fixtures()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        // Called with one argument, the reader writes line breaks as "\n", as the expected texts
        // show.
        const RtfDocument doc = readRtf(fixture(file.constData()));
        QCOMPARE(QString::fromUtf8(doc.text), text);
        QCOMPARE(describe(doc), runs);
        QVERIFY(runsCoverText(doc));
    }

    void lineBreakIsTheCallersChoice()
    {
        // \par, \line and a backslash before a newline each become the caller's break, here
        // "\r\n".
        const RtfDocument doc = readRtf("{\\rtf1 a\\par b\\line c\\\nd}", "\r\n");
        QCOMPARE(doc.text, QByteArray("a\r\nb\r\nc\r\nd"));
    }

    void plainResetsAndFormatsAreShared()
    {
        // Colour 1 is red 1, green 2, blue 3, so x shows #010203, and \fs40 gives 20 points;
        // \plain resets bold, italic, underline and colour, and returns the size to 12 points for
        // y.
        const RtfDocument doc = readRtf("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}"
                                        "\\b\\i\\ul\\cf1\\fs40 x\\plain y{\\b z}\\b w}");
        QCOMPARE(QString::fromUtf8(doc.text), QStringLiteral("xyzw"));
        // z is bold inside its group; after the group closes, \b makes w bold again in the same
        // format, so z and w form one run.
        QCOMPARE(describe(doc), (QStringList{QStringLiteral("x /  20 biu #010203"),
                                             QStringLiteral("y /  12 - auto"),
                                             QStringLiteral("zw /  12 b auto")}));
        // The three formats are x's, y's and the bold one shared by z and w.
        QCOMPARE(doc.formats.size(), 3);
    }

    // Hostile or broken input: some text, never a crash, a hang or a blow-up.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");

        // Text after the outer group closes, "ignored" here, is dropped.
        QTest::newRow("unbalanced closing braces")
            << QByteArray("{\\rtf1 a}}}} ignored") << QStringLiteral("a");
        // Stray closing braces before the document are skipped.
        QTest::newRow("closing brace first") << QByteArray("}}{\\rtf1 a}") << QStringLiteral("a");
        QTest::newRow("huge \\u values")
            << QByteArray("{\\rtf1 \\u99999999999999999999?\\u-99999?\\u1114112?x}")
            << QStringLiteral("\uFFFD\uFFFD\uFFFDx");
        QTest::newRow("lone surrogates")
            << QByteArray("{\\rtf1 \\u-10179?a\\u-8704?b}") << QStringLiteral("\uFFFDa\uFFFDb");
        QTest::newRow("huge \\fs and \\uc")
            << QByteArray("{\\rtf1\\fs999999999999 a\\fs-5 b\\uc99999999\\u65 cdef}")
            << QStringLiteral("abA");
        // Unknown control words, even a long one with a numeric parameter, and the symbols \| and
        // \: add no text.
        QTest::newRow("unknown control words and symbols")
            << QByteArray("{\\rtf1\\zzzz\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop123 x\\|\\:y}")
            << QStringLiteral("xy");
        // A lone backslash at the end is dropped.
        QTest::newRow("backslash at the very end")
            << QByteArray("{\\rtf1 x\\") << QStringLiteral("x");
        // "\'zz" has no hex digits, and "\'4" has only one before the end; both leave their
        // characters as text, giving "azz b4".
        QTest::newRow("broken hex escape")
            << QByteArray("{\\rtf1 a\\'zz b\\'4") << QStringLiteral("azz b4");
        // \bin claims more bytes than remain, so the rest is taken as binary data and no text
        // follows "a".
        QTest::newRow("\\bin longer than the file")
            << QByteArray("{\\rtf1 a\\bin999999999999 bbbb") << QStringLiteral("a");
        // The first 14 bytes are "{\rtf1 ok" and five control bytes; NUL, 0x01, 0x02 and 0x1f give
        // no text while 0x7f stays, and each 0xff reads as the Windows-1252 ÿ.
        QTest::newRow("binary after the header")
            << QByteArray("{\\rtf1 ok\0\x01\x02\x1f\x7f", 14) + QByteArray(20, '\xff')
            << QStringLiteral("ok\x7f") + QString(20, u'ÿ');
        // Code pages 1 and 99999 are unknown, so 0x80 gives € and 0xe9 gives é, as in
        // Windows-1252; 1251 then maps 0xe0 to the Cyrillic а.
        QTest::newRow("unknown code pages read as Windows-1252")
            << QByteArray("{\\rtf1\\ansicpg1\\'80\\ansicpg99999\\'e9\\ansicpg1251\\'e0}")
            << QStringLiteral("\u20AC\u00E9\u0430");
        // Ten thousand groups open and close around "deep", and the text after them is still read.
        QTest::newRow("10,000-deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(10000, '{') +
                                                    "deep" + QByteArray(10000, '}') + "after}"
                                             << QStringLiteral("deepafter");
        // A million groups are opened and never closed, with \b0 in the innermost; the text is
        // still read.
        QTest::newRow("1,000,000-deep nesting, never closed")
            << QByteArray("{\\rtf1\\b ") + QByteArray(1000000, '{') + "\\b0 deep"
            << QStringLiteral("deep");
    }

    void badInput()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const RtfDocument doc = readRtf(data);
        QCOMPARE(QString::fromUtf8(doc.text), text);
        QVERIFY(runsCoverText(doc));
    }

    // Inputs whose cost once grew with a font name's length times the number of
    // formats, or with the number of tables and formats: the result must still
    // be right, with long names cut to their first 255 characters.
    void longNamesAndManyFormats_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");

        // Every name longer than 255 characters is expected to come out as this.
        const QString cut(255, u'A');
        {
            // A 50000-letter font name is followed by 200 different sizes, \fs2 to \fs201, so each
            // x gets a new format and a run of its own.
            QByteArray data = "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(50000, 'A') + ";}}\\f0 ";
            QStringList runs;
            for (int i = 0; i < 200; ++i) {
                data += "\\fs" + QByteArray::number(i + 2) + " x";
                // The sizes in points are (i + 2) / 2, from 1 to 100.5.
                runs.append(QStringLiteral("x / %1 %2 - auto").arg(cut).arg((i + 2) / 2.0));
            }
            QTest::newRow("50 KB font name, 200 sizes") << data + '}' << QString(200, u'x') << runs;
        }
        // The entry after the long name is still read, so cutting the name does not lose the rest
        // of the table.
        QTest::newRow("1 MB font name, then the next entry")
            << "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(1000000, 'A') +
                   ";}{\\f1 Second;}}\\f0 a\\f1 b}"
            << QStringLiteral("ab")
            << QStringList{QStringLiteral("a / %1 12 - auto").arg(cut),
                           QStringLiteral("b / Second 12 - auto")};
        // Each "\'c4" is one escaped byte, shown as Ä, so the 255 limit counts decoded characters,
        // not source bytes.
        QTest::newRow("300 KB font name of escaped bytes")
            << "{\\rtf1{\\fonttbl{\\f0 " + QByteArray("\\'c4").repeated(100000) + ";}}\\f0 a}"
            << QStringLiteral("a")
            << QStringList{QStringLiteral("a / %1 12 - auto").arg(QString(255, u'Ä'))};
        // The 300 spaces before Arial are stripped and do not count toward the limit.
        QTest::newRow("leading blanks do not count")
            << "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(300, ' ') + "Arial;}}\\f0 a}"
            << QStringLiteral("a") << QStringList{QStringLiteral("a / Arial 12 - auto")};
        // 254 letters plus both halves of the surrogate pair would come to 256 units, so the whole
        // pair is dropped rather than half of it, and B goes with it.
        QTest::newRow("the cut never splits a surrogate pair")
            << "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(254, 'A') + "\\u-10179?\\u-8704?B;}}\\f0 a}"
            << QStringLiteral("a")
            << QStringList{QStringLiteral("a / %1 12 - auto").arg(QString(254, u'A'))};
        // 2000 colour tables, each followed by one x; the font stays the same throughout, so all
        // the x's form one run.
        QTest::newRow("a colour table before every character, 50 KB font name")
            << "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(50000, 'A') + ";}}\\f0 " +
                   QByteArray("{\\colortbl;}x").repeated(2000) + '}'
            << QString(2000, u'x')
            << QStringList{QStringLiteral("%1 / %2 12 - auto").arg(QString(2000, u'x'), cut)};
        // Fonts 0 and 1 are both Arial, so a and b share one format and merge into one run, while
        // d, after Times, returns to that format.
        QTest::newRow("fonts of one face share a format")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Arial;}{\\f2 Times;}}\\f0 a\\f1 "
                          "b\\f2 c\\f1 d}")
            << QStringLiteral("abcd")
            << QStringList{QStringLiteral("ab / Arial 12 - auto"),
                           QStringLiteral("c / Times 12 - auto"),
                           QStringLiteral("d / Arial 12 - auto")};
        // The 100000-letter control word is ignored, and the 100000-digit size is held to 3276
        // half-points, shown as 1638.
        QTest::newRow("100 KB control word, 100 KB parameter")
            << "{\\rtf1 \\" + QByteArray(100000, 'b') + " x\\fs" + QByteArray(100000, '9') + " y}"
            << QStringLiteral("xy")
            << QStringList{QStringLiteral("x /  12 - auto"), QStringLiteral("y /  1638 - auto")};
        {
            // 70000 table entries, with font i named Fi.
            QByteArray data = "{\\rtf1{\\fonttbl";
            for (int i = 0; i < 70000; ++i)
                data += "{\\f" + QByteArray::number(i) + " F" + QByteArray::number(i) + ";}";
            // Font 65535 is the last one kept; \f65536 names no kept font, so b gets an empty
            // face.
            QTest::newRow("70,000 fonts: the table keeps the first 65,536")
                << data + "}\\f65535 a\\f65536 b}" << QStringLiteral("ab")
                << QStringList{QStringLiteral("a / F65535 12 - auto"),
                               QStringLiteral("b /  12 - auto")};
        }
    }

    void longNamesAndManyFormats()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        const RtfDocument doc = readRtf(data);
        QCOMPARE(QString::fromUtf8(doc.text), text);
        QCOMPARE(describe(doc), runs);
        QVERIFY(runsCoverText(doc));
    }

    // Past the limit on distinct formats, text keeps the format before it.
    void formatsStopAtTheLimit()
    {
        // Sets up a 2000-letter face, a colour table of 21 entries after the auto entry, and 70000
        // x's, each in its own size and colour.
        QByteArray data = "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(2000, 'A') + ";}}{\\colortbl;";
        // Giving only red is enough to make the 21 colours differ.
        for (int i = 1; i < 22; ++i)
            data += "\\red" + QByteArray::number(i) + ';';
        data += "}\\f0 ";
        // With i % 3275 for the size and i / 3275 (0 to 21) for the colour, no two x's share a
        // size and colour, so each x asks for a new format.
        for (int i = 0; i < 70000; ++i)
            data += "\\fs" + QByteArray::number(2 + i % 3275) + "\\cf" +
                    QByteArray::number(i / 3275) + " x";
        data += '}';
        const RtfDocument doc = readRtf(data);
        QCOMPARE(doc.text, QByteArray(70000, 'x'));
        // The first 65536 x's each get a format of their own, and the rest keep the 65536th.
        QCOMPARE(doc.formats.size(), 65536);
        QCOMPARE(doc.runs.size(), size_t(65536));
        // That last run holds the 65536th x plus the 4464 after the limit, 70000 - 65535 bytes in
        // all.
        QCOMPARE(doc.runs.back().length, 70000 - 65535);
        QVERIFY(runsCoverText(doc));
    }

    // A character of a double-byte code page is a lead byte and a trail byte, each
    // written as "\'xx", as a raw byte or (the trail) as a plain character.
    void doubleByteCodePages_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");

        // In 932 the bytes 0x83 0x65 form one character, テ.
        QTest::newRow("932 escaped")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 [\\'83\\'65]}") << QStringLiteral("[テ]");
        // The literal is split after \x83 because a C++ hex escape would otherwise take the
        // following e as another hex digit; the raw 0x83 and the e then form one character.
        QTest::newRow("932 raw bytes") << QByteArray("{\\rtf1\\ansi\\ansicpg932 [\x83"
                                                     "e]}")
                                       << QStringLiteral("[テ]");
        QTest::newRow("932 escaped lead, plain trail") << QByteArray("{\\rtf1\\ansicpg932 [\\'83"
                                                                     "e\\'83\\'65\x83\\'65]}")
                                                       << QStringLiteral("[テテテ]");
        // The trail bytes 0x5c, 0x7b and 0x7d are written as \\, \{ and \}, so each must join the
        // lead before it: 0x95 0x5c, 0x83 0x7b, 0x83 0x7d, then 0x95 0x5c again.
        QTest::newRow("932 trail bytes \\ { } escaped")
            << QByteArray("{\\rtf1\\ansicpg932 \\'95\\\\\\'83\\{\\'83\\}\\'95\\'5c}")
            << QStringLiteral("表ボマ表");
        // 0xb1 is a one-byte character in 932, so the e after it is read as e rather than as a
        // trail byte.
        QTest::newRow("932 half-width katakana is one byte")
            << QByteArray("{\\rtf1\\ansicpg932 \\'b1"
                          "e\xb1"
                          "e}")
            << QStringLiteral("ｱeｱe");
        QTest::newRow("936 escaped")
            << QByteArray("{\\rtf1\\ansicpg936 \\'81\\'40\\'d6\\'d0}") << QStringLiteral("丂中");
        // The "@" is the byte 0x40, used here as a plain trail byte.
        QTest::newRow("936 raw bytes")
            << QByteArray("{\\rtf1\\ansicpg936 \x81@\xd6\xd0}") << QStringLiteral("丂中");
        QTest::newRow("949 escaped")
            << QByteArray("{\\rtf1\\ansicpg949 \\'81\\'41\\'c7\\'d1}") << QStringLiteral("갂한");
        QTest::newRow("949 raw bytes") << QByteArray("{\\rtf1\\ansicpg949 \x81"
                                                     "A\xc7\xd1}")
                                       << QStringLiteral("갂한");
        QTest::newRow("950 escaped")
            << QByteArray("{\\rtf1\\ansicpg950 \\'a4\\'40\\'a5\\'5c}") << QStringLiteral("一功");
        QTest::newRow("950 raw bytes")
            << QByteArray("{\\rtf1\\ansicpg950 \xa4@\xa5\\\\}") << QStringLiteral("一功");
        // Character sets 128, 134, 129 and 136 give the same characters as code pages 932, 936,
        // 949 and 950 in the rows above; charset 0 keeps 1252, so 0x83 is ƒ and the e stays a
        // letter.
        QTest::newRow("font character sets 128, 134, 129, 136")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 J;}{\\f1\\fcharset134 "
                   "C;}{\\f2\\fcharset129 K;}{\\f3\\fcharset136 T;}{\\f4\\fcharset0 W;}}"
                   "\\f0\x83"
                   "e\\f1\\'81\\'40\\f2\x81"
                   "A\\f3\\'a4@\\f4\\'83"
                   "e}")
            << QStringLiteral("テ丂갂一\u0192e");
        QTest::newRow("100,000 characters with escaped trail bytes")
            << "{\\rtf1\\ansicpg932 " + QByteArray("\\'95\\\\").repeated(100000) + '}'
            << QString(100000, u'表');
        // A lead byte with no trail at the end of the document gives no character.
        QTest::newRow("lead byte at the end of the document")
            << QByteArray("{\\rtf1\\ansicpg932 a\\'83") << QStringLiteral("a");
        QTest::newRow("raw lead byte at the end of the document")
            << QByteArray("{\\rtf1\\ansicpg932 a\x83") << QStringLiteral("a");
        // A lead byte at the end of a group is dropped, and the e after the group is not joined to
        // it.
        QTest::newRow("lead byte at the end of a group")
            << QByteArray("{\\rtf1\\ansicpg932 [{\\'83}e]}") << QStringLiteral("[e]");
        // A lead byte before \par, a blank or a digit is dropped, and what follows is read as it
        // stands: a break, " b" and "1".
        QTest::newRow("lead byte before a control word, a blank, a digit")
            << QByteArray("{\\rtf1\\ansicpg932 \\'83\\par a\\'83 b\\'831}")
            << QStringLiteral("\na b1");
    }

    void doubleByteCodePages()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const RtfDocument doc = readRtf(data);
        QCOMPARE(QString::fromUtf8(doc.text), text);
        QVERIFY(runsCoverText(doc));
    }

    void doubleByteFontNames()
    {
        // The font name's bytes are decoded with charset 128; the first two characters use one
        // escaped lead and one raw lead.
        const RtfDocument doc = readRtf("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\x82r "
                                        "\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}\\f0 a}");
        QCOMPARE(describe(doc), QStringList{QStringLiteral("a / ＭＳ ゴシック 12 - auto")});
    }

    void charsetSuffixesLeaveTheFace_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("runs");
        // CE, Cyr and (Hebrew) agree with charsets 238, 204 and 177 and are stripped, so fonts 1
        // and 2 both read as Arial and their texts form one run, with each byte decoded in its own
        // font's charset.
        QTest::newRow("CE, Cyr, (Hebrew) with their character sets")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset238 Times New Roman CE;}"
                          "{\\f1\\fcharset204 Arial Cyr;}{\\f2\\fcharset177 Arial (Hebrew);}}"
                          "\\f0 \\'b9\\f1 \\'e4\\f2 \\'e0}")
            << QStringList{QStringLiteral("\u0105 / Times New Roman 12 - auto"),
                           QStringLiteral("\u0434\u05D0 / Arial 12 - auto")};
        // Without \fcharset, the CE suffix still picks the code page, so 0xb9 gives ą, and the
        // suffix is stripped.
        QTest::newRow("suffix without a character set gives its code page")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial CE;}}\\f0 \\'b9}")
            << QStringList{QStringLiteral("\u0105 / Arial 12 - auto")};
        // With charset 204, CE stays in the name and the byte is read through 204, giving д.
        QTest::newRow("suffix that contradicts the character set stays")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Brand CE;}}\\f0 \\'e4}")
            << QStringList{QStringLiteral("\u0434 / Brand CE 12 - auto")};
        // With nothing before it, the suffix is the whole name and stays.
        QTest::newRow("a suffix alone is a name")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Cyr;}}\\f0 a}")
            << QStringList{QStringLiteral("a / Cyr 12 - auto")};
    }

    void charsetSuffixesLeaveTheFace()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, runs);
        QCOMPARE(describe(readRtf(data)), runs);
    }

    // Word writes the text of list labels for readers that do not draw lists.
    void listLabelsAreShown()
    {
        // \*\listtable is skipped, but \listtext and \pntext are read as text; \'95 gives •, and
        // the \*\pn group with its \pntxta adds nothing.
        const RtfDocument doc =
            readRtf("{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'02\\'00.;}}}}"
                    "{\\listtext\\pard\\plain 1.\\tab}Heading\\par "
                    "{\\listtext\\pard\\plain \\'95\\tab}Bullet\\par "
                    "{\\pntext\\f0 2)\\tab}{\\*\\pn\\pnlvlbody{\\pntxta )}}Old style}");
        QCOMPARE(QString::fromUtf8(doc.text),
                 QStringLiteral("1.\tHeading\n\u2022\tBullet\n2)\tOld style"));
        QVERIFY(runsCoverText(doc));
    }

    void binaryFixtureGivesWhatItCan()
    {
        // Only the start of the text and the shape of the runs are checked for this fixture.
        const RtfDocument doc = readRtf(fixture("binary.rtf"));
        QVERIFY(doc.text.startsWith("text"));
        QVERIFY(runsCoverText(doc));
    }

    void fieldInstructionsWithoutStarAreSkipped()
    {
        // \fldinst is not marked with \*, yet its instruction text is left out while the \fldrslt
        // text shows.
        const RtfDocument doc =
            readRtf("{\\rtf1{\\field{\\fldinst HYPERLINK x}{\\fldrslt shown}}}");
        QCOMPARE(doc.text, QByteArray("shown"));
    }
};

NOTELOOM_TEST_MAIN(RtfReaderTest)
#include "tst_rtfreader.moc"
