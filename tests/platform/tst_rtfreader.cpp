#include "TestMain.h"

#include "platform/RtfReader.h"

#include <QFile>

using platform::readRtf;
using platform::RtfCharFormat;
using platform::RtfDocument;

namespace {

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
        text.replace(u'\n', u'|');
        QString flags;
        if (f.bold)
            flags += u'b';
        if (f.italic)
            flags += u'i';
        if (f.underline)
            flags += u'u';
        lines.append(QStringLiteral("%1 / %2 %3 %4 %5")
                         .arg(text, f.face)
                         .arg(f.halfPoints / 2.0)
                         .arg(flags.isEmpty() ? QStringLiteral("-") : flags,
                              f.color.isValid() ? f.color.name() : QStringLiteral("auto")));
    }
    return lines;
}

bool runsCoverText(const RtfDocument& doc)
{
    qsizetype at = 0;
    for (size_t i = 0; i < doc.runs.size(); ++i) {
        const platform::RtfRun& run = doc.runs[i];
        if (run.start != at || run.length <= 0 || run.format < 0 ||
            run.format >= doc.formats.size())
            return false;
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
                           QStringLiteral("Пр / Courier New Cyr 11 - auto"),
                           QStringLiteral("| / Calibri 11 - auto"),
                           QStringLiteral("link text / Calibri 11 u #0000ff"),
                           QStringLiteral("|After picture {braces} and \\backslash|visible| / "
                                          "Calibri 11 - auto")};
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
        const RtfDocument doc = readRtf(fixture(file.constData()));
        QCOMPARE(QString::fromUtf8(doc.text), text);
        QCOMPARE(describe(doc), runs);
        QVERIFY(runsCoverText(doc));
    }

    void lineBreakIsTheCallersChoice()
    {
        const RtfDocument doc = readRtf("{\\rtf1 a\\par b\\line c\\\nd}", "\r\n");
        QCOMPARE(doc.text, QByteArray("a\r\nb\r\nc\r\nd"));
    }

    void plainResetsAndFormatsAreShared()
    {
        const RtfDocument doc = readRtf("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}"
                                        "\\b\\i\\ul\\cf1\\fs40 x\\plain y{\\b z}\\b w}");
        QCOMPARE(QString::fromUtf8(doc.text), QStringLiteral("xyzw"));
        QCOMPARE(describe(doc), (QStringList{QStringLiteral("x /  20 biu #010203"),
                                             QStringLiteral("y /  12 - auto"),
                                             QStringLiteral("zw /  12 b auto")}));
        QCOMPARE(doc.formats.size(), 3);
    }

    // Hostile or broken input: some text, never a crash, a hang or a blow-up.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");

        QTest::newRow("unbalanced closing braces")
            << QByteArray("{\\rtf1 a}}}} ignored") << QStringLiteral("a");
        QTest::newRow("closing brace first") << QByteArray("}}{\\rtf1 a}") << QStringLiteral("a");
        QTest::newRow("huge \\u values")
            << QByteArray("{\\rtf1 \\u99999999999999999999?\\u-99999?\\u1114112?x}")
            << QStringLiteral("\uFFFD\uFFFD\uFFFDx");
        QTest::newRow("lone surrogates")
            << QByteArray("{\\rtf1 \\u-10179?a\\u-8704?b}") << QStringLiteral("\uFFFDa\uFFFDb");
        QTest::newRow("huge \\fs and \\uc")
            << QByteArray("{\\rtf1\\fs999999999999 a\\fs-5 b\\uc99999999\\u65 cdef}")
            << QStringLiteral("abA");
        QTest::newRow("unknown control words and symbols")
            << QByteArray("{\\rtf1\\zzzz\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop123 x\\|\\:y}")
            << QStringLiteral("xy");
        QTest::newRow("backslash at the very end")
            << QByteArray("{\\rtf1 x\\") << QStringLiteral("x");
        QTest::newRow("broken hex escape")
            << QByteArray("{\\rtf1 a\\'zz b\\'4") << QStringLiteral("azz b4");
        QTest::newRow("\\bin longer than the file")
            << QByteArray("{\\rtf1 a\\bin999999999999 bbbb") << QStringLiteral("a");
        QTest::newRow("binary after the header")
            << QByteArray("{\\rtf1 ok\0\x01\x02\x1f\x7f", 14) + QByteArray(20, '\xff')
            << QStringLiteral("ok\x7f") + QString(20, u'ÿ');
        QTest::newRow("unknown code pages read as Windows-1252")
            << QByteArray("{\\rtf1\\ansicpg1\\'80\\ansicpg99999\\'e9\\ansicpg1251\\'e0}")
            << QStringLiteral("\u20AC\u00E9\u0430");
        QTest::newRow("10,000-deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(10000, '{') +
                                                    "deep" + QByteArray(10000, '}') + "after}"
                                             << QStringLiteral("deepafter");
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

    void binaryFixtureGivesWhatItCan()
    {
        const RtfDocument doc = readRtf(fixture("binary.rtf"));
        QVERIFY(doc.text.startsWith("text"));
        QVERIFY(runsCoverText(doc));
    }

    void fieldInstructionsWithoutStarAreSkipped()
    {
        const RtfDocument doc =
            readRtf("{\\rtf1{\\field{\\fldinst HYPERLINK x}{\\fldrslt shown}}}");
        QCOMPARE(doc.text, QByteArray("shown"));
    }
};

NOTELOOM_TEST_MAIN(RtfReaderTest)
#include "tst_rtfreader.moc"
