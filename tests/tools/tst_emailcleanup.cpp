// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"
#include "ScriptedDialogs.h"
#include "tools/EmailCleanup.h"
#include "tools/EmailCleanupCommand.h"

#include <QDebug>
#include <QLocale>
#include <QRandomGenerator>
#include <QTabWidget>

namespace {

// The cleanup exactly as its loops are described, slow on purpose: pass 1
// searches again from the start after every replacement and passes 2 to 4 walk a
// line list with deletions and insertions. Each line carries the break that
// ended it; a deleted line takes its break along, a rewritten one keeps it.
struct OracleLine
{
    // A line's characters without its break.
    QString text;
    // "\r\n", "\r" or "\n"; empty only for a final line that has no break after it.
    QString lineBreak;
};

// Applies the four passes in order: collapse double blanks, strip leading markers, drop clutter
// lines, then drop surplus blank lines.
QString oracleCleanup(QString text)
{
    // Pass 1. L is not updated as the text shrinks; a range past the end ends there.
    const qsizetype L = text.size();
    // A double blank counts only if it ends before min(start + length, current size). Since L is
    // the original size and start is 0, that limit is always the current end.
    const auto search = [&text](qsizetype start, qsizetype length) -> qsizetype {
        const qsizetype end = qMin(start + length, text.size());
        const qsizetype p = text.indexOf(QStringLiteral("  "), start);
        return p >= 0 && p + 2 <= end ? p : -1;
    };
    // The search restarts at 0 after each replacement, so a run of blanks shrinks one at a time.
    // For example, "a   b" becomes "a  b" and then "a b".
    for (qsizetype p = search(0, L); p >= 0; p = search(0, L))
        text.replace(p, 2, QStringLiteral(" "));

    QList<OracleLine> lines;
    qsizetype start = 0;
    // CR LF is taken as one break; a lone CR or LF is one break each. A text that ends in a break
    // yields no empty last line.
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype next = end;
        if (next < text.size())
            next += text.mid(next, 2) == QStringLiteral("\r\n") ? 2 : 1;
        lines.append({text.mid(start, end - start), text.mid(end, next - end)});
        start = next;
    }

    // Upper-casing uses the system locale, so the key matches are case-insensitive.
    const auto upper = [](const QString& s) { return QLocale::system().toUpper(s); };
    // Any code unit up to 32 counts as blank here, so tabs and control characters such as \x01 are
    // trimmed but a non-breaking space is not.
    const auto trim = [](const QString& s) {
        qsizetype b = 0;
        qsizetype e = s.size();
        while (b < e && s[b].unicode() <= 32)
            ++b;
        while (e > b && s[e - 1].unicode() <= 32)
            --e;
        return s.mid(b, e - b);
    };
    // An index past the end counts as blank, so a blank last line is treated as followed by
    // another blank.
    const auto isBlank = [&](qsizetype i) {
        return i >= lines.size() || trim(lines[i].text).isEmpty();
    };

    // Pass 2.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only '>' and spaces are stripped, and stripping stops at the first tab, so "\t> quoted"
        // stays. Removing and re-inserting at the same index replaces the text but keeps the
        // line's break.
        const QString s = lines[i].text;
        qsizetype k = 0;
        while (k < s.size() && (s[k] == u'>' || s[k] == u' '))
            ++k;
        if (k > 0) {
            const OracleLine line = lines[i];
            lines.removeAt(i);
            lines.insert(i, {s.mid(k), line.lineBreak});
        }
    }

    // Pass 3.
    const auto has = [](const QString& s, const char* key) {
        return s.contains(QLatin1StringView(key));
    };
    // '@' is tested on the original text. Header keys are tested on the trimmed, upper-cased text,
    // so leading blanks or tabs do not hide them. The other keys may appear anywhere in the
    // upper-cased line.
    const auto meetsRule = [&](qsizetype i) {
        const QString s = lines[i].text;
        const QString u = upper(s);
        const QString t = trim(u);
        if (s.contains(u'@'))
            return true;
        for (const char* key : {"SUBJECT:", "DATE:", "FROM:", "TO:", "SENT:"}) {
            if (t.startsWith(QLatin1StringView(key)))
                return true;
        }
        if (has(u, "ORIGINAL") && has(u, "MESSAGE") && (has(u, "FOLLOWS") || has(u, "--")))
            return true;
        // Uses the list as it stands after earlier removals in this pass, so whether a blank line
        // goes depends on the lines removed before it.
        if (isBlank(i) && isBlank(i + 1))
            return true;
        for (const char* key :
             {"RECEIVED", "WWW.", "HTTP", "___", "---", "CONTENT", "MESSAGE ATTACHED"}) {
            if (has(u, key))
                return true;
        }
        // Also matches inside words: "did" and "FRIDAY" both contain "ID".
        if (has(u, "ID") || has(u, "MIME"))
            return true;
        return (has(u, "GET") || has(u, "FREE")) && (has(u, "EMAIL") || has(u, "E-MAIL"));
    };
    // After a removal, i is not advanced, so the line that moved into place i is tested next.
    for (qsizetype i = 0; i < lines.size();) {
        if (meetsRule(i))
            lines.removeAt(i);
        else
            ++i;
    }

    // Pass 4.
    for (qsizetype i = 0; i < lines.size();) {
        // Shrinks each run of blank lines to its last line and drops blank lines at the end. For
        // example, "a\n\n\n" has the lines "a", "" and "", and becomes "a\n".
        if (isBlank(i) && isBlank(i + 1))
            lines.removeAt(i);
        else
            ++i;
    }

    // Each surviving line is written back with its own break, so mixed break styles come out as
    // they went in.
    QString result;
    for (const OracleLine& line : lines)
        result += line.text + line.lineBreak;
    return result;
}

// A document from pieces that the rules react to, mixed with plain words,
// blanks, control characters and every kind of line break.
QString generatedDocument(QRandomGenerator& random)
{
    // Covers each rule's trigger words in several cases, pieces that only form a key when joined
    // (such as "i" with "d"), blanks, tabs, markers, every break, two control characters, a
    // non-breaking space and non-ASCII letters for the locale upper-casing.
    static const QStringList pieces = {
        QStringLiteral(" "),        QStringLiteral("  "),       QStringLiteral("   "),
        QStringLiteral("\t"),       QStringLiteral(">"),        QStringLiteral("> "),
        QStringLiteral(">>"),       QStringLiteral("\n"),       QStringLiteral("\r\n"),
        QStringLiteral("\r"),       QStringLiteral("\n\n"),     QStringLiteral("\r\n\r\n"),
        QStringLiteral("\n \n"),    QStringLiteral("Subject:"), QStringLiteral("date:"),
        QStringLiteral("FROM:"),    QStringLiteral("To:"),      QStringLiteral("sent:"),
        QStringLiteral("Sent"),     QStringLiteral("@"),        QStringLiteral("ID"),
        QStringLiteral("i"),        QStringLiteral("d"),        QStringLiteral("Original"),
        QStringLiteral("message"),  QStringLiteral("follows"),  QStringLiteral("-"),
        QStringLiteral("--"),       QStringLiteral("_"),        QStringLiteral("received"),
        QStringLiteral("www."),     QStringLiteral("Http"),     QStringLiteral("content"),
        QStringLiteral("attached"), QStringLiteral("mime"),     QStringLiteral("get"),
        QStringLiteral("Free"),     QStringLiteral("email"),    QStringLiteral("e-mail"),
        QStringLiteral("hello"),    QStringLiteral("world"),    QStringLiteral("x"),
        QStringLiteral("\x01"),     QStringLiteral("\x1f"),     QStringLiteral("\u00a0"),
        QStringLiteral("\u0131"),   QStringLiteral("\u00df"),   QStringLiteral("\u00e9t\u00e9"),
    };
    QString text;
    // bounded(40) gives 0 to 39 pieces, so empty documents are included.
    const int count = int(random.bounded(40));
    for (int i = 0; i < count; ++i)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}

} // namespace

class EmailCleanupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesTheDescribedLoopsOnGeneratedDocuments()
    {
        // A fixed seed gives the same 4000 documents on every run, so any failure repeats.
        QRandomGenerator random(20261217);
        for (int n = 0; n < 4000; ++n) {
            const QString text = generatedDocument(random);
            const QString expected = oracleCleanup(text);
            const QString actual = tools::emailCleanup(text);
            if (actual != expected)
                qWarning().noquote() << "document:" << text;
            QCOMPARE(actual, expected);
            // A second run finds nothing left to do.
            QCOMPARE(tools::emailCleanup(actual), actual);
        }
    }

    void edgeCases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Texts are read as UTF-8.
        const auto row = [](const char* name, const char* text, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        // Blanks and quote markers
        row("markers and inner blanks", "> > Hello  world", "Hello world");
        row("blanks before markers", "  >>quoted", "quoted");
        row("indentation", "    indented code", "indented code");
        // Marker stripping stops at the tab, and pass 1 shrinks the two blanks after it to one.
        row("tab keeps its place", "\t  code", "\t code");
        row("tab before a marker", "\t> quoted", "\t> quoted");
        row("trailing blanks", "text   ", "text ");
        row("tabs are not blanks", "a\t\tb", "a\t\tb");
        row("markers only become blank", "a\n> > >\nb", "a\n\nb");
        // Header and clutter lines
        row("subject", "Subject: Lunch\nkeep", "keep");
        row("date after blanks", "   date: Monday\nkeep", "keep");
        row("subject not at the start", "Re: the subject: x", "Re: the subject: x");
        row("header after a marker", "> From: a\nkeep", "keep");
        row("header after a tab", "\tTo: b\nkeep", "keep");
        row("original message banner", "-----Original Message-----\nkeep", "keep");
        row("original message follows", "the original message follows\nkeep", "keep");
        row("banner words on two lines", "Original\nMessage follows", "Original\nMessage follows");
        row("three hyphens anywhere", "a---b\nkeep", "keep");
        row("two hyphens", "--", "--");
        row("four underscores", "____\nkeep", "keep");
        row("ID inside a word", "I did it\nkeep", "keep");
        row("Friday", "See you Friday\nkeep", "keep");
        row("received", "I received it\nkeep", "keep");
        row("free email", "Get it free by email\nkeep", "keep");
        row("get without email", "Get well soon", "Get well soon");
        row("email without get or free", "an email", "an email");
        row("at sign", "ok@", "");
        // The line with '@' is removed, but the break of the line before it stays.
        row("at sign with a link", "keep\nmail me at a@b.c http://x", "keep\n");
        row("link", "see www.example.org\nkeep", "keep");
        // Blank lines
        row("three blank lines", "a\n\n\n\nb", "a\n\nb");
        row("blank lines at the end", "a\n\n\n", "a\n");
        row("blank, header, blank", "a\n\nFrom: x\n\nb", "a\n\nb");
        row("blanks-only line is blank", "a\n   \n\nb", "a\n\nb");
        // "\t" and "\x01 " both trim to nothing. The first of the two blank lines is followed by a
        // blank and goes; the second is followed by "b" and stays.
        row("control characters are blank", "a\n\t\n\x01 \nb", "a\n\x01 \nb");
        // The first empty line is followed by another and is dropped. The second is followed by
        // "hello" and stays.
        row("blank line at the start stays", "\n\nhello", "\nhello");
        row("only blank lines", "\n \n\t\n", "");
        row("empty", "", "");
        // Line breaks stay as the document had them
        row("mixed breaks", "a\r\n\r\nb\rc\n", "a\r\n\r\nb\rc\n");
        row("rewritten line keeps its break", "> a\r\nb\rc", "a\r\nb\rc");
        // The deleted line had no break of its own, so the text ends with the break of "a".
        row("deleted last line leaves the break before it", "a\r\nFrom: x", "a\r\n");
        row("CR LF is one break", "a\r\n\r\n\r\nb", "a\r\n\r\nb");
        row("LF, CR LF and CR", "a\n\r\n\rb", "a\n\rb");
    }

    void edgeCases()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Pins the expected texts to the oracle as well as to the real cleanup, and then checks
        // that a second run changes nothing.
        QCOMPARE(oracleCleanup(text), expected);
        QCOMPARE(tools::emailCleanup(text), expected);
        QCOMPARE(tools::emailCleanup(expected), expected);
    }

    // Runs the whole menu command on the active editor of a real workspace.
    void commandRewritesTheActiveDocumentWithoutUndo()
    {
        QTabWidget tabs;
        documents::Workspace workspace(
            &tabs,
            [] {
                return documents::EditorDefaults{QFont(QStringLiteral("Monospace"), 11), Qt::blue,
                                                 true, Qt::yellow, nullptr};
            },
            &tabs);
        tabs.resize(400, 300);
        tabs.show();
        workspace.AddEditorTab(QString());
        platform::RichEdit* editor = workspace.activeEditor();
        QVERIFY(editor);
        // Trace: "> Hi  there" becomes "Hi there". Of the two blank lines, the first goes and the
        // second stays. The "From:" line and the final blank line go, and ">> Bye" becomes "Bye".
        editor->setText(QStringLiteral("> Hi  there\r\n\r\n\r\nFrom: a@b.c\r\n>> Bye\r\n\r\n"));
        editor->setModified(false);
        editor->select(3, 4); // the selection is ignored
        testsupport::ScriptedDialogs dialogs;

        // The command cleans the whole text, so the result is "Hi there\r\n\r\nBye\r\n".
        tools::toolsCleanupClick(workspace, dialogs);
        QCOMPARE(editor->text(), QStringLiteral("Hi there\r\n\r\nBye\r\n"));
        QVERIFY(!editor->canUndo());
        QVERIFY(editor->isModified());
        // The caret ends at the start with nothing selected.
        QCOMPARE(editor->selStart(), qsizetype(0));
        QCOMPARE(editor->selLength(), qsizetype(0));
        // The command shows no message box.
        QVERIFY(dialogs.boxes.isEmpty());

        // Nothing left to clean: the document and its flag stay as they are.
        editor->setModified(false);
        // Cleaning the result again changes nothing, so the text is the same and the modified flag
        // stays cleared.
        tools::toolsCleanupClick(workspace, dialogs);
        QCOMPARE(editor->text(), QStringLiteral("Hi there\r\n\r\nBye\r\n"));
        QVERIFY(!editor->isModified());
        QVERIFY(dialogs.boxes.isEmpty());
    }
};

// Runs isolateUserFolders() before QApplication and the test object are created.
NOTELOOM_TEST_MAIN(EmailCleanupTest)
#include "tst_emailcleanup.moc"
