// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"
#include "ScriptedDialogs.h"
#include "tools/EmailCleanupCommand.h"
#include "tools/LinesOfCode.h"
#include "tools/TextToolCommands.h"
#include "tools/WebReady.h"
#include "tools/WordCount.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

using Buttons = platform::Dialogs::Buttons;
using Icon = platform::Dialogs::Icon;

namespace {

// The slow, step-by-step forms of each tool, kept as the reference the fast
// one-pass functions must agree with.
namespace reference {

// Strips from both ends every character whose code is 32 or below, so control characters count as
// blanks at the edges: "\x01 ab \t" becomes "ab", while a control character between words stays.
QString trimmed(QString w)
{
    while (!w.isEmpty() && w.front().unicode() <= 32)
        w.remove(0, 1);
    while (!w.isEmpty() && w.back().unicode() <= 32)
        w.chop(1);
    return w;
}

// Each pass halves every run of spaces until no two spaces are left, so "a    b" becomes "a  b"
// and then "a b". Tabs are not touched, which is why the callers turn tabs into blanks or drop
// them first.
QString collapseBlanks(QString w)
{
    while (w.contains(QLatin1String("  ")))
        w.replace(QLatin1String("  "), QLatin1String(" "));
    return w;
}

// Breaks and tabs are deleted, not turned into blanks, so the words on either side of them join:
// "one\r\ntwo" becomes "onetwo". The text is then trimmed and its blank runs squeezed, and the
// length is divided by five with truncation. "Hello world" has 11 characters, giving 2; "abcd"
// gives 0.
qint64 fiveLetters(const QString& text)
{
    QString w = text;
    w.remove(QChar(u'\r'));
    w.remove(QChar(u'\n'));
    w.remove(QChar(u'\t'));
    w = collapseBlanks(trimmed(w));
    return w.size() / 5;
}

// Breaks and tabs become blanks, the text is trimmed and its runs are squeezed, and the count is
// the spaces plus one. Empty or all-blank text therefore counts 1, and "a - b" counts 3 because
// the dash stands alone.
qint64 eachWord(const QString& text)
{
    QString w = text;
    w.replace(QChar(u'\r'), QChar(u' '));
    w.replace(QChar(u'\n'), QChar(u' '));
    w.replace(QChar(u'\t'), QChar(u' '));
    w = collapseBlanks(trimmed(w));
    return w.count(QChar(u' ')) + 1;
}

// The editor's paragraphs: CR LF, LF and CR each end one; no empty paragraph
// after a final break.
QStringList paragraphs(const QString& text)
{
    // The CR LF alternative comes first so that this pair ends a single paragraph; "\n\r" is two
    // breaks with an empty paragraph between them. split always returns at least one element, so
    // back() has something to look at.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Text that ends in a break leaves one empty last element, which is dropped here; empty text
    // becomes an empty list.
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// A line counts unless it is blank after trimming or starts with "//" once trimmed. Every other
// comment mark, and a lone "/", counts as code.
qint64 linesOfCode(const QStringList& lines)
{
    qint64 n = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = trimmed(lines.at(i));
        if (!s.isEmpty() && !s.startsWith(QLatin1String("//")))
            ++n;
    }
    return n;
}

// Each hit replaces exactly one character, so what must be a single character, as both callers
// pass. The search resumes past the inserted text, so that text is never searched again.
QString replaceEach(QString text, const QString& what, const QString& with)
{
    qsizetype p = text.indexOf(what, 0);
    while (p != -1) {
        text.replace(p, 1, with);
        const qsizetype q = p + with.size();
        p = text.indexOf(what, q);
    }
    return text;
}

// Inserting a first and adding a last paragraph, as the editor's line list does.
QString webReady(const QString& text, const QString& eol)
{
    // Only the angle brackets are escaped; "&" and existing entities stay as they are. A second
    // run therefore escapes the frame made by the first run instead of recognising it.
    QString t = replaceEach(text, QStringLiteral("<"), QStringLiteral("&lt;"));
    t = replaceEach(t, QStringLiteral(">"), QStringLiteral("&gt;"));
    t.insert(0, QStringLiteral("<pre>") + eol);
    // The check runs after the opening frame has been inserted, so empty text already ends in eol
    // and gets "</pre>" straight away: "" gives "<pre>\n</pre>\n". Text that ends in CR or LF has
    // already closed its last line, so no eol is added: "a\r" gives "<pre>\na\r</pre>\n".
    const bool lastLineEmpty = t.endsWith(u'\r') || t.endsWith(u'\n');
    t += (lastLineEmpty ? QString() : eol) + QStringLiteral("</pre>") + eol;
    return t;
}

} // namespace reference

// Builds a random text of 0 to 39 pieces, drawn with repetition from a list that mixes blanks,
// tabs, every break style, comment marks, angle brackets, entities, a control character and
// non-ASCII letters. The edge cases of each tool thus meet in many combinations.
QString generatedDocument(QRandomGenerator& random)
{
    static const QStringList pieces{
        QStringLiteral(" "),
        QStringLiteral("  "),
        QStringLiteral("\t"),
        QStringLiteral("//"),
        QStringLiteral("/"),
        QStringLiteral("\r\n"),
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QStringLiteral("\n\n\n"),
        QStringLiteral("\r\r"),
        QStringLiteral("<"),
        QStringLiteral(">"),
        QStringLiteral("&"),
        QStringLiteral("&lt;"),
        QStringLiteral("a"),
        QStringLiteral("word"),
        QStringLiteral("x = 1"),
        QStringLiteral("\x01"),
        QStringLiteral("\u00e9t\u00e9"),
        QStringLiteral("{"),
    };
    const int count = static_cast<int>(random.bounded(40));
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces.at(static_cast<int>(random.bounded(pieces.size())));
    return text;
}

// Reads a file from the text folder of the fixtures. A file that cannot be opened yields an empty
// array, which the size check in untouchedBytesSurvive_data rejects.
QByteArray fixtureBytes(const QString& name)
{
    QFile file(QStringLiteral(NOTELOOM_FIXTURES "/text/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Writes each UTF-16 code unit as two bytes in the chosen order, with no byte-order mark.
// Surrogates are written unit by unit, paired or not. 'a' becomes 00 61 in big-endian order and 61
// 00 in little-endian order.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// What each row of untouchedBytesSurvive runs on the editor.
enum class Edit
{
    EmailCleanup,
    WebReady,
    ReplaceAll,
    Paste
};

} // namespace

// Registers Edit with the meta-type system so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Edit)

class TextToolsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTabWidget* m_tabs = nullptr;
    documents::Workspace* m_workspace = nullptr;
    testsupport::ScriptedDialogs m_dialogs;

    // A tab with an empty path is a new document. Clearing the modified flag afterwards lets a
    // test see whether the tool itself changed anything.
    platform::RichEdit* newEditor(const QString& text)
    {
        platform::RichEdit* editor = m_workspace->AddEditorTab(QString());
        editor->setText(text);
        editor->setModified(false);
        return editor;
    }

    // The selection 1, 2 is the one countsAreReportedAndChangeNothing sets before it runs a tool,
    // so a tool that moves the selection fails here.
    void checkUntouched(platform::RichEdit* editor, const QString& text)
    {
        QCOMPARE(editor->text(), text);
        QVERIFY(!editor->isModified());
        QCOMPARE(editor->selStart(), 1);
        QCOMPARE(editor->selLength(), 2);
    }

private Q_SLOTS:
    // Each test gets a fresh tab widget and a workspace with no documents, and the record of
    // message boxes starts empty.
    void init()
    {
        m_dialogs.boxes.clear();
        m_tabs = new QTabWidget;
        m_workspace = new documents::Workspace(
            m_tabs,
            [] {
                // The defaults handed to each new tab: an 11-point monospace font and black and
                // white colours.
                return documents::EditorDefaults{QFont(QStringLiteral("Monospace"), 11), Qt::black,
                                                 true, Qt::white, nullptr};
            },
            m_tabs);
        m_tabs->resize(400, 300);
        m_tabs->show();
    }

    // Deleting the tab widget ends the test's documents; init builds new ones for the next test.
    void cleanup() { delete m_tabs; }

    void fastFunctionsAgreeWithTheStepByStepForms()
    {
        // The fixed seed makes every failing document reproducible from run to run.
        QRandomGenerator random(20261217);
        for (int i = 0; i < 4000; ++i) {
            const QString text = generatedDocument(random);
            // The failure message carries the document percent-encoded, so breaks, tabs and
            // control characters stay visible.
            const QByteArray encoded = text.toUtf8().toPercentEncoding();
            const char* context = encoded.constData();
            QVERIFY2(tools::wordCountFiveLetters(text) == reference::fiveLetters(text), context);
            QVERIFY2(tools::wordCountEachWord(text) == reference::eachWord(text), context);
            QVERIFY2(tools::linesOfCode(text) ==
                         reference::linesOfCode(reference::paragraphs(text)),
                     context);
            // Web-ready output is compared under each of the three line ends, because the chosen
            // end frames the text.
            for (const QString& eol :
                 {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")})
                QVERIFY2(tools::webReadyCode(text, eol) == reference::webReady(text, eol), context);
        }
    }

    void wordCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("fiveLetters");
        QTest::addColumn<qint64>("eachWord");
        // Empty text gives 0 words of five letters, but zero spaces plus one gives one word.
        QTest::newRow("empty") << QString() << qint64(0) << qint64(1);
        QTest::newRow("only blanks, tabs and breaks")
            << QStringLiteral(" \t\r\n  \n\r\t ") << qint64(0) << qint64(1);
        QTest::newRow("Hello world") << QStringLiteral("Hello world") << qint64(2) << qint64(2);
        QTest::newRow("Hi you") << QStringLiteral("Hi you") << qint64(1) << qint64(2);
        QTest::newRow("break joins words")
            << QStringLiteral("one\r\ntwo") << qint64(1) << qint64(2);
        QTest::newRow("four characters") << QStringLiteral("abcd") << qint64(0) << qint64(1);
        // Traced: the five-letter count removes the breaks, trims to "Hello     world" and
        // squeezes to "Hello world", so 11/5 = 2. The each-word count sees one space, so 2.
        QTest::newRow("outer blanks and lines, inner runs")
            << QStringLiteral("\r\n  \r\n  Hello     world  \r\n\r\n") << qint64(2) << qint64(2);
        QTest::newRow("lone punctuation") << QStringLiteral("a - b") << qint64(1) << qint64(3);
        // With the tab removed the text is "abcde  fghij", which squeezes to 11 characters, giving
        // 2.
        QTest::newRow("blanks around a tab are one run")
            << QStringLiteral("abcde \t fghij") << qint64(2) << qint64(2);
        QTest::newRow("control character inside stays")
            << QStringLiteral("abc \x01 def") << qint64(1) << qint64(3);
        QTest::newRow("control character at the end is trimmed")
            << QStringLiteral("abcde \x01") << qint64(1) << qint64(1);
    }

    void wordCounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, fiveLetters);
        QFETCH(qint64, eachWord);
        QCOMPARE(tools::wordCountFiveLetters(text), fiveLetters);
        QCOMPARE(tools::wordCountEachWord(text), eachWord);
    }

    void linesOfCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("lines");
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("blank lines") << QStringLiteral("\n  \n\t \r\n\r\r") << qint64(0);
        QTest::newRow("comment lines")
            << QStringLiteral("// note\n   // note\n\t// note\n//") << qint64(0);
        QTest::newRow("comment after code") << QStringLiteral("x = 1; // set x") << qint64(1);
        // Only "//" marks a comment, so all seven lines count.
        QTest::newRow("other comment marks count")
            << QStringLiteral("/* a\n* b\n# c\n-- d\n; e\n' f\n*/") << qint64(7);
        QTest::newRow("braces and a single slash") << QStringLiteral("{\n}\n/") << qint64(3);
        // "\n\r" is two breaks, so the lines are a, b, c, d, an empty one and e. The empty line is
        // not counted, which leaves 5.
        QTest::newRow("every break style") << QStringLiteral("a\r\nb\nc\rd\n\re") << qint64(5);
        QTest::newRow("final break adds nothing") << QStringLiteral("a\r\n") << qint64(1);
    }

    void linesOfCode()
    {
        QFETCH(QString, text);
        QFETCH(qint64, lines);
        QCOMPARE(tools::linesOfCode(text), lines);
    }

    void webReadyCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QStringLiteral("<pre>\n</pre>\n");
        QTest::newRow("angles") << QStringLiteral("a<b>c")
                                << QStringLiteral("<pre>\na&lt;b&gt;c\n</pre>\n");
        QTest::newRow("ampersand and entity untouched")
            << QStringLiteral("x &amp; y &lt;")
            << QStringLiteral("<pre>\nx &amp; y &lt;\n</pre>\n");
        // The frame from the first run is escaped like any other text, so the output nests inside
        // a new frame.
        QTest::newRow("second run")
            << QStringLiteral("<pre>\na&lt;b\n</pre>\n")
            << QStringLiteral("<pre>\n&lt;pre&gt;\na&lt;b\n&lt;/pre&gt;\n</pre>\n");
        QTest::newRow("no angles")
            << QStringLiteral("plain\ttext") << QStringLiteral("<pre>\nplain\ttext\n</pre>\n");
        QTest::newRow("ends with CR")
            << QStringLiteral("a\r") << QStringLiteral("<pre>\na\r</pre>\n");
    }

    void webReadyCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(tools::webReadyCode(text, QStringLiteral("\n")), expected);
    }

    // Splitting on LF gives twelve pieces, the last of them "</html>", so the default skeleton has
    // eleven LF breaks and none after its last line.
    void skeletonHasTwelveLines()
    {
        const QString skeleton = tools::htmlSkeleton();
        const QStringList lines = skeleton.split(u'\n');
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.at(0), QStringLiteral("<html>"));
        QCOMPARE(lines.at(3), QString());
        QCOMPARE(lines.at(5), QStringLiteral("<meta name=\"keywords\" content=\" \">"));
        QCOMPARE(lines.at(6), QStringLiteral("<meta name=\"description\" content=\" \">"));
        QCOMPARE(lines.at(8), QStringLiteral("<body bgcolor=\"\" background=\"\" text=\"\" "
                                             "link=\"\" vlink=\"\" alink=\"\">"));
        QCOMPARE(lines.at(9), QString());
        QCOMPARE(lines.at(11), QStringLiteral("</html>"));
        // Given CR LF, the skeleton is the same twelve lines joined by CR LF.
        QCOMPARE(tools::htmlSkeleton(QStringLiteral("\r\n")), lines.join(QStringLiteral("\r\n")));
    }

    void countsAreReportedAndChangeNothing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        // Traced on the text in countsAreReportedAndChangeNothing: with the breaks removed it is
        // "int a;// x  b  c", which squeezes to 14 characters, and 14/5 = 2.
        QTest::newRow("5 characters")
            << 0 << QStringLiteral("The document contains 2 words based on 5 characters to a word.")
            << QStringLiteral("Word Count");
        // With breaks turned into blanks and runs squeezed, the text is "int a; // x b c": five
        // spaces, so six words.
        QTest::newRow("each word")
            << 1 << QStringLiteral("The document contains 6 individual words.")
            << QStringLiteral("Word Count");
        // The lines are "int a;", "// x", an empty one and "  b  c"; the final break adds none.
        // The comment and the empty line are skipped, which leaves 2.
        QTest::newRow("lines of code")
            << 2 << QStringLiteral("The document contains 2 lines of code.")
            << QStringLiteral("Lines of Code Count");
    }

    void countsAreReportedAndChangeNothing()
    {
        QFETCH(int, tool);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        const QString text = QStringLiteral("int a;\r\n// x\r\n\r\n  b  c\r\n");
        platform::RichEdit* editor = newEditor(text);
        // A selection is set so that checkUntouched can tell whether the tool moved it.
        editor->select(1, 2);
        using Handler = void (*)(documents::Workspace&, platform::Dialogs&);
        // The order matches the tool column: 0 is five letters, 1 is each word, 2 is lines of
        // code.
        const Handler handlers[] = {tools::wordcount5LettersClick, tools::wordcountEachWordClick,
                                    tools::programmingLinesOfCodeClick};
        handlers[tool](*m_workspace, m_dialogs);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.at(0).text, message);
        QCOMPARE(m_dialogs.boxes.at(0).caption, caption);
        QCOMPARE(m_dialogs.boxes.at(0).buttons, Buttons::Ok);
        QCOMPARE(m_dialogs.boxes.at(0).icon, Icon::None);
        checkUntouched(editor, text);
    }

    // The lines come from the editor itself rather than from reference::paragraphs, so the fast
    // count must follow the widget's own split of the random texts.
    void linesOfCodeFollowsTheEditorsLines()
    {
        QRandomGenerator random(1217);
        platform::RichEdit* editor = newEditor(QString());
        for (int i = 0; i < 300; ++i) {
            const QString text = generatedDocument(random);
            editor->setText(text);
            QStringList lines;
            auto list = editor->lines();
            for (int j = 0; j < list.count(); ++j)
                lines.append(list.at(j));
            QCOMPARE(tools::linesOfCode(text), reference::linesOfCode(lines));
        }
    }

    // Each file keeps a single break style, and the frame uses that style. In the CR row the last
    // line has no break, so one is added before "</pre>".
    void webReadyRewritesAsOneEditWithoutUndo_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << QByteArray("a<b>c\nd")
                            << QStringLiteral("<pre>\na&lt;b&gt;c\nd\n</pre>\n");
        QTest::newRow("CRLF") << QByteArray("a<b>\r\nc\r\n")
                              << QStringLiteral("<pre>\r\na&lt;b&gt;\r\nc\r\n</pre>\r\n");
        QTest::newRow("CR") << QByteArray("<\r>") << QStringLiteral("<pre>\r&lt;\r&gt;\r</pre>\r");
    }

    void webReadyRewritesAsOneEditWithoutUndo()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        // The file is loaded from disk rather than set as text, so the editor takes its line end
        // from the file.
        const QString path =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("page.txt")), file);
        platform::RichEdit* editor = m_workspace->AddEditorTab(path);
        QVERIFY(!editor->isModified());
        tools::programmingWebReadyCodeClick(*m_workspace, m_dialogs);
        QCOMPARE(editor->text(), expected);
        // The rewrite cannot be undone, yet it marks the document changed and leaves the caret at
        // the end of the new text.
        QVERIFY(!editor->canUndo());
        QVERIFY(editor->isModified());
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(editor->selLength(), 0);
        QCOMPARE(editor->selStart(), expected.size());

        // Framing through the editor's own line list (a new document: LF) gives the same text.
        platform::RichEdit* other = newEditor(QString());
        const QString escaped = QString::fromUtf8(file)
                                    .replace(QLatin1String("<"), QLatin1String("&lt;"))
                                    .replace(QLatin1String(">"), QLatin1String("&gt;"));
        other->setText(escaped);
        auto lines = other->lines();
        lines.insert(0, QStringLiteral("<pre>"));
        lines.add(QStringLiteral("</pre>"));
        // The comparison relies on inserting and adding at the line list changing the text of
        // other. The fast function is given LF because a new document uses LF.
        QCOMPARE(other->text(), tools::webReadyCode(QString::fromUtf8(file), QStringLiteral("\n")));
    }

    void skeletonGoesInWhereTheSelectionStarts_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("selection") << 2 << 3;
        QTest::newRow("caret") << 2 << 0;
    }

    void skeletonGoesInWhereTheSelectionStarts()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        platform::RichEdit* editor = newEditor(QStringLiteral("xxabc\nyy"));
        editor->select(start, length);
        tools::programmingHTMLSkeletonClick(*m_workspace, m_dialogs);
        const QString skeleton = tools::htmlSkeleton();
        // Traced for "xxabc\nyy" with start 2: the skeleton goes in after "xx", the selected "abc"
        // is kept behind it, and the caret ends just after the skeleton.
        QCOMPARE(editor->text(), QStringLiteral("xx") + skeleton + QStringLiteral("abc\nyy"));
        QCOMPARE(editor->selStart(), 2 + skeleton.size());
        QCOMPARE(editor->selLength(), 0);
        QVERIFY(!editor->canUndo());
        QVERIFY(editor->isModified());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    // A damaged UTF-16 file (an odd last byte, unpaired surrogates) keeps the
    // bytes of every line an edit leaves alone: lines are added around the
    // damaged ones, the edit changes those, and the saved file must hold the
    // damaged lines byte for byte.
    void untouchedBytesSurvive_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("before"); // put in front of the file's text
        QTest::addColumn<QString>("after");  // put behind it
        QTest::addColumn<QByteArray>("expected");
        // -1: the whole file; otherwise only the first bytes must match.
        QTest::addColumn<int>("exactBytes");

        const QByteArray odd = fixtureBytes(QStringLiteral("utf16le-odd-byte.txt"));
        const QByteArray lone = fixtureBytes(QStringLiteral("utf16be-lone-surrogates.txt"));
        // The sizes are checked so that the first(2) and sliced(2) splits below cut the files
        // where the expected layouts assume.
        QVERIFY(odd.size() == 9 && lone.size() == 12);
        // The expected file is the fixture's first two bytes, then the text typed in front, then
        // the rest of the fixture, then the text typed behind, all in the fixture's byte order.
        const auto le = [&](const QString& head, const QString& tail) -> QByteArray {
            return odd.first(2) + utf16(head, false) + odd.sliced(2) + utf16(tail, false);
        };
        const auto be = [&](const QString& head, const QString& tail) -> QByteArray {
            return lone.first(2) + utf16(head, true) + lone.sliced(2) + utf16(tail, true);
        };
        const QString mail = QStringLiteral(">> a  b\n");
        // Going by the expected rows, cleanup removes the quote marks, squeezes double blanks and
        // drops the From line, so ">> a  b" becomes "a b".
        const QString mailAfter = QStringLiteral("\n> From: x\n>  c  d\n");

        QTest::newRow("E-mail Cleanup, odd last byte")
            << QStringLiteral("utf16le-odd-byte.txt") << Edit::EmailCleanup << mail << QString()
            << le(QStringLiteral("a b\n"), QString()) << -1;
        QTest::newRow("E-mail Cleanup, unpaired surrogates")
            << QStringLiteral("utf16be-lone-surrogates.txt") << Edit::EmailCleanup << mail
            << mailAfter << be(QStringLiteral("a b\n"), QStringLiteral("\nc d\n")) << -1;
        // The odd byte can only be written back as the file's last byte; the
        // closing frame line goes behind it, so only what comes before is compared.
        const QString framed = QStringLiteral("<pre>\n&lt;a&gt;\n");
        // Traced: framed has 16 characters, which is 32 bytes, so 2 + 32 + (9 - 3) = 40 bytes are
        // compared. That is every byte of the expected file except the fixture's last one.
        QTest::newRow("Web-Ready Code, odd last byte")
            << QStringLiteral("utf16le-odd-byte.txt") << Edit::WebReady << QStringLiteral("<a>\n")
            << QString() << le(framed, QString())
            << int(2 + utf16(framed, false).size() + odd.size() - 3);
        QTest::newRow("Web-Ready Code, unpaired surrogates")
            << QStringLiteral("utf16be-lone-surrogates.txt") << Edit::WebReady
            << QStringLiteral("<a>\n") << QStringLiteral("\n<b>")
            << be(QStringLiteral("<pre>\n&lt;a&gt;\n"), QStringLiteral("\n&lt;b&gt;\n</pre>\n"))
            << -1;
        QTest::newRow("Replace All, odd last byte")
            << QStringLiteral("utf16le-odd-byte.txt") << Edit::ReplaceAll << QStringLiteral("qq\n")
            << QString() << le(QStringLiteral("Q\n"), QString()) << -1;
        QTest::newRow("Replace All, unpaired surrogates")
            << QStringLiteral("utf16be-lone-surrogates.txt") << Edit::ReplaceAll
            << QStringLiteral("qq\n") << QStringLiteral("\nqq")
            << be(QStringLiteral("Q\n"), QStringLiteral("\nQ")) << -1;
        // The paste replaces the single "x" that is selected at the start of the text.
        QTest::newRow("Paste, odd last byte")
            << QStringLiteral("utf16le-odd-byte.txt") << Edit::Paste << QStringLiteral("x\n")
            << QString() << le(QStringLiteral("pasted\n"), QString()) << -1;
        QTest::newRow("Paste, unpaired surrogates")
            << QStringLiteral("utf16be-lone-surrogates.txt") << Edit::Paste << QStringLiteral("x\n")
            << QStringLiteral("\ny") << be(QStringLiteral("pasted\n"), QStringLiteral("\ny")) << -1;
    }

    void untouchedBytesSurvive()
    {
        QFETCH(QString, fixture);
        QFETCH(Edit, edit);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QByteArray, expected);
        QFETCH(int, exactBytes);

        // Copies the fixture into the temporary folder, so the save writes over a copy.
        const QString path = testsupport::writeFile(m_dir.filePath(fixture), fixtureBytes(fixture));
        platform::RichEdit* editor = m_workspace->AddEditorTab(path);
        // The tail goes in at the end first and the head at the start after it. Both are edits
        // made in the editor, not part of the loaded file.
        editor->select(editor->textLength(), 0);
        editor->setSelText(after);
        editor->select(0, 0);
        editor->setSelText(before);
        switch (edit) {
        case Edit::EmailCleanup:
            tools::toolsCleanupClick(*m_workspace, m_dialogs);
            break;
        case Edit::WebReady:
            tools::programmingWebReadyCodeClick(*m_workspace, m_dialogs);
            break;
        case Edit::ReplaceAll:
            // The count is one for the head's "qq", plus one more when the tail holds one as well.
            QCOMPARE(editor->replaceAll(QStringLiteral("qq"), QStringLiteral("Q"), 0, true, false),
                     after.isEmpty() ? 1 : 2);
            break;
        case Edit::Paste:
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
            editor->select(0, 1);
            editor->paste();
            break;
        }
        editor->saveToFile(path);

        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // Comparing hex with spaces makes any mismatch show byte by byte.
        if (exactBytes < 0)
            QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
        else
            QCOMPARE(bytes.first(exactBytes).toHex(' '), expected.first(exactBytes).toHex(' '));
    }

    // init leaves the workspace without documents, so each command runs with no active editor and
    // must show nothing.
    void noActiveEditorDoesNothing()
    {
        tools::wordcount5LettersClick(*m_workspace, m_dialogs);
        tools::wordcountEachWordClick(*m_workspace, m_dialogs);
        tools::programmingLinesOfCodeClick(*m_workspace, m_dialogs);
        tools::programmingWebReadyCodeClick(*m_workspace, m_dialogs);
        tools::programmingHTMLSkeletonClick(*m_workspace, m_dialogs);
        QVERIFY(m_dialogs.boxes.isEmpty());
    }
};

NOTELOOM_TEST_MAIN(TextToolsTest)
#include "tst_texttools.moc"
