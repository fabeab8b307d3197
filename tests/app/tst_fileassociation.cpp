// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "app/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace association = app::association;

namespace {

// This is the exact line a start writes under [Default Applications]. It names only this program
// and has no trailing semicolon, and the tests compare it byte for byte.
const QByteArray OurLine = QByteArrayLiteral("text/plain=noteloom.desktop");

// The desktop entry format's reading of an Exec value, step by step as it is
// written down: the string escapes, then the quoting, then the field codes.
std::optional<QStringList> parseExec(const QString& value, const QString& file)
{
    // First pass, the string escapes: a backslash before s, n, t, r or another backslash becomes
    // that character, and any other escape fails. A lone backslash at the very end is kept as it
    // is. For example, the source text "/a\\\\b" with its quotes comes out as "/a\\b".
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            unescaped += u' ';
        else if (next == u'n')
            unescaped += u'\n';
        else if (next == u't')
            unescaped += u'\t';
        else if (next == u'r')
            unescaped += u'\r';
        else if (next == u'\\')
            unescaped += u'\\';
        else
            return std::nullopt;
    }
    // Second pass: unquoted blanks split the value into arguments. A tab is not a separator; it is
    // rejected further down.
    QStringList arguments;
    qsizetype i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == u' ') {
            ++i;
            continue;
        }
        QString raw;
        // Inside quotes, a backslash may only come before a double quote, a backtick, a dollar
        // sign or another backslash. Continuing the example, "/a\\b" becomes /a\b, and a quote
        // that is never closed fails.
        if (unescaped[i] == u'"') {
            for (++i;; ++i) {
                if (i == unescaped.size())
                    return std::nullopt; // unterminated
                const QChar c = unescaped[i];
                if (c == u'"') {
                    ++i;
                    break;
                }
                if (c == u'\\') {
                    if (i + 1 == unescaped.size())
                        return std::nullopt;
                    const QChar e = unescaped[++i];
                    if (e != u'"' && e != u'`' && e != u'$' && e != u'\\')
                        return std::nullopt;
                    raw += e;
                } else {
                    raw += c;
                }
            }
        } else {
            // An unquoted word that holds any reserved character fails, so paths such as /a"b or
            // /$x must be quoted by execArgument.
            for (; i < unescaped.size() && unescaped[i] != u' '; ++i) {
                static constexpr QStringView Reserved = u"\t\n\"'\\><~|&;$*?#`()";
                if (Reserved.contains(unescaped[i]))
                    return std::nullopt; // must have been quoted
                raw += unescaped[i];
            }
        }
        // Field codes are expanded last, in quoted and unquoted words alike. %% gives %, %f gives
        // the file, and any other code fails, so the " %u" in the percent row passes only if it
        // was written as %%u.
        QString argument;
        for (qsizetype k = 0; k < raw.size(); ++k) {
            if (raw[k] != u'%') {
                argument += raw[k];
                continue;
            }
            if (k + 1 == raw.size())
                return std::nullopt;
            const QChar code = raw[++k];
            if (code == u'%')
                argument += u'%';
            else if (code == u'f')
                argument += file;
            else
                return std::nullopt;
        }
        arguments << argument;
    }
    return arguments;
}

// The value of the first line that starts with key= is returned. Lines are split on LF only, so a
// CR would stay on the end, and a missing key and an empty value both come back empty.
QString keyOf(const QByteArray& entry, const QByteArray& key)
{
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith(QByteArray(key + '=')))
            return QString::fromUtf8(line.sliced(key.size() + 1));
    return {};
}

// An empty array comes back when the file cannot be opened, so a missing file and an empty one
// read the same.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Zero stands for a failed stat, which is why callers first check that the number is not zero. An
// unchanged number shows that the file was not replaced by a new one.
ino_t inodeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Paths that a shell or a launcher would read as something other than one program.
void addAwkwardPaths()
{
    // These rows feed both the round-trip test and the validator test. The percent row holds "%f"
    // and " %u" to test the field-code pass, and the last rows hold control and non-ASCII
    // characters.
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << u"/usr/bin/noteloom"_s;
    QTest::newRow("blank") << u"/opt/My Apps/noteloom"_s;
    QTest::newRow("percent") << u"/opt/100%f/noteloom %u"_s;
    QTest::newRow("double quote") << u"/opt/a\"b/noteloom"_s;
    QTest::newRow("single quote") << u"/opt/it's/noteloom"_s;
    QTest::newRow("backslash") << u"/opt/a\\b\\\\c/noteloom\\"_s;
    QTest::newRow("dollar and backtick") << u"/opt/$HOME/`rm -rf ~`/noteloom"_s;
    QTest::newRow("shell operators") << u"/opt/a;b|c&d>e<f*g?h#i~j(k)/noteloom"_s;
    QTest::newRow("tab and newline") << u"/opt/a\tb\nc\rd/noteloom"_s;
    QTest::newRow("non-ASCII") << u"/opt/Bücher ✓/noteloom"_s;
}

} // namespace

// Each test function gets its own data and config folders under one temporary directory, and
// start() passes them instead of the real XDG folders.
class FileAssociationTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_dataHome;
    QString m_configHome;
    QString m_program;

    QString entryPath() const { return m_dataHome + u"/applications/noteloom.desktop"_s; }
    QString listPath() const { return m_configHome + u"/mimeapps.list"_s; }
    // An empty program argument means the default m_program.
    bool start(const QString& program = {})
    {
        return app::registerTxtAssociation(program.isEmpty() ? m_program : program, m_dataHome,
                                           m_configHome);
    }

private Q_SLOTS:
    // init runs before every test function and before every data row. Because the root is named
    // after the function, removing it first clears whatever an earlier row of the same function
    // left behind.
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString root =
            m_dir.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction());
        m_dataHome = root + u"/data"_s;
        m_configHome = root + u"/config"_s;
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(m_dataHome) && QDir().mkpath(m_configHome));
        m_program = u"/opt/noteloom/noteloom"_s;
    }

    // ------------------------------------------------------------ the Exec key

    void execArgumentGivesBackThePath_data() { addAwkwardPaths(); }
    // This is a round trip: the quoted argument plus " %f" must read back as exactly the path and
    // the file. The blank in "a b.txt" shows that the substituted file is not split again.
    void execArgumentGivesBackThePath()
    {
        QFETCH(QString, path);
        const std::optional<QString> argument = association::execArgument(path);
        QVERIFY(argument);
        const std::optional<QStringList> argv =
            parseExec(*argument + u" %f"_s, u"/home/u/a b.txt"_s);
        QVERIFY2(argv, qPrintable(*argument));
        QCOMPARE(*argv, (QStringList{path, u"/home/u/a b.txt"_s}));
    }

    // Only the forms that need escaping are changed. A backslash is doubled once for the quoting
    // and then doubled again for the string escape, so /a\b is written as four backslashes between
    // the quotes.
    void execArgumentExactForms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain stays bare") << u"/usr/bin/noteloom"_s << u"/usr/bin/noteloom"_s;
        QTest::newRow("percent doubled") << u"/a%b"_s << u"/a%%b"_s;
        QTest::newRow("blank quoted") << u"/a b"_s << u"\"/a b\""_s;
        QTest::newRow("backslash: quote escape, then string escape")
            << u"/a\\b"_s << u"\"/a\\\\\\\\b\""_s;
        QTest::newRow("dollar") << u"/$x"_s << u"\"/\\\\$x\""_s;
        QTest::newRow("double quote") << u"/a\"b"_s << u"\"/a\\\\\"b\""_s;
    }
    void execArgumentExactForms()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(association::execArgument(path).value_or(u"<none>"_s), expected);
    }

    // Control characters and a relative path are refused. A refused start must leave behind
    // neither the entry nor the list.
    void pathsAKeyFileCannotCarryAreRefused()
    {
        QVERIFY(!association::execArgument(u"/opt/a\x01"_s));
        QVERIFY(!association::desktopEntry(u"/opt/a\x7f/noteloom"_s));
        QVERIFY(!association::desktopEntry(u"noteloom"_s)); // not absolute
        QVERIFY(!start(u"/opt/bell\a/noteloom"_s));
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!QFile::exists(listPath()));
    }

    void desktopEntryHasItsKeys()
    {
        // value() throws if the path is refused, which fails the test. The TryExec value holds the
        // raw path, while Exec holds it quoted because of the blank, followed by %f.
        const QByteArray entry = association::desktopEntry(u"/opt/My Apps/noteloom"_s).value();
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QCOMPARE(keyOf(entry, "Type"), u"Application"_s);
        QCOMPARE(keyOf(entry, "Name"), u"Noteloom"_s);
        QCOMPARE(keyOf(entry, "Comment"), u"Text Document"_s);
        QCOMPARE(keyOf(entry, "Icon"), u"noteloom"_s);
        QCOMPARE(keyOf(entry, "MimeType"), u"text/plain;"_s);
        QCOMPARE(keyOf(entry, "TryExec"), u"/opt/My Apps/noteloom"_s);
        QCOMPARE(keyOf(entry, "Exec"), u"\"/opt/My Apps/noteloom\" %f"_s);
    }

    void desktopEntryPassesTheValidator_data() { addAwkwardPaths(); }
    // The test is skipped when the tool is missing. It passes only with exit code 0 and no output
    // at all, so warnings fail it too.
    void desktopEntryPassesTheValidator()
    {
        QFETCH(QString, path);
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
        const QString file = testsupport::writeFile(m_dir.filePath(u"validate.desktop"_s),
                                                    association::desktopEntry(path).value());
        QProcess process;
        process.start(validator, {file});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
        QVERIFY2(process.exitCode() == 0 && output.isEmpty(), output.constData());
    }

    // A real launcher runs exactly our program, with the file, from the entry we
    // write, however odd the folder it lies in.
    void aLauncherStartsTheProgramWithTheFile()
    {
        const QString gio = QStandardPaths::findExecutable(u"gio"_s);
        if (gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        // '%' is left out: that launcher looks the program up before it undoes "%%".
        const QString folder = m_dir.path() + u"/a b\"c'd$e`f\\g;h&i|j<k>l*m?n#o~p(q)r\tt\nu ü"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + u"/noteloom"_s;
        // The stub program writes $0 and its arguments, each ended by a NUL, to a temporary file
        // and then renames it. Because of the rename, the output file appearing means it is
        // complete.
        testsupport::writeFile(
            program, QByteArrayLiteral("#!/bin/sh\n"
                                       "printf '%s\\0' \"$0\" \"$@\" > \"$ARGS_OUT.tmp\"\n"
                                       "mv \"$ARGS_OUT.tmp\" \"$ARGS_OUT\"\n"));
        QVERIFY(
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(start(program));

        const QString out = m_dir.filePath(u"args"_s);
        // The document name holds "$(x)" and a blank, so it would also change under shell
        // expansion or word splitting.
        const QString document = m_dir.filePath(u"my notes $(x).txt"_s);
        testsupport::writeFile(document, "text");
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ARGS_OUT"_s, out);
        launcher.setProcessEnvironment(environment);
        launcher.start(gio, {u"launch"_s, entryPath(), document});
        QVERIFY(launcher.waitForFinished(60000));
        QVERIFY2(launcher.exitCode() == 0, launcher.readAllStandardError().constData());
        // The output is polled for up to 30 s rather than assumed to exist once the launcher has
        // exited.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 30000);
        const QList<QByteArray> argv = readBytes(out).split('\0');
        // Two NUL-ended values split into three pieces; the last one is empty.
        QCOMPARE(argv.size(), 3); // program, file, and the empty piece after the last NUL
        QCOMPARE(QFile::decodeName(argv[0]), program);
        QCOMPARE(QFile::decodeName(argv[1]), document);
    }

    // ------------------------------------------------------------ mimeapps.list

    void defaultHandler_data()
    {
        // Each row pairs the list's bytes before a start with the bytes expected after it.
        // Together they show that the line goes after the group's last key but before blank lines
        // and comments, that an existing line is replaced where it stands, that group names match
        // case, that the file's line breaks are kept, and that every other byte is left alone.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("empty file")
            << QByteArray() << QByteArray("[Default Applications]\n" + OurLine + "\n");
        QTest::newRow("other groups only, no final break")
            << QByteArray("[Added Associations]\ntext/plain=gedit.desktop;")
            << QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n"
                          "[Default Applications]\n" +
                          OurLine + "\n");
        QTest::newRow("group without the key: after its last key")
            << QByteArray("# mine\n[Default Applications]\nimage/png=eog.desktop\n\n# end\n"
                          "[Other]\nx=1\n")
            << QByteArray("# mine\n[Default Applications]\nimage/png=eog.desktop\n" + OurLine +
                          "\n\n# end\n[Other]\nx=1\n");
        QTest::newRow("empty group at the end without break")
            << QByteArray("[Default Applications]")
            << QByteArray("[Default Applications]\n" + OurLine + "\n");
        QTest::newRow("taken by another program")
            << QByteArray("[Default Applications]\nimage/png=eog.desktop\n"
                          "text/plain=org.gnome.TextEditor.desktop;\ntext/html=firefox.desktop\n")
            << QByteArray("[Default Applications]\nimage/png=eog.desktop\n" + OurLine +
                          "\ntext/html=firefox.desktop\n");
        QTest::newRow("blanks around the equals sign, CRLF kept")
            << QByteArray("[Default Applications]\r\n  text/plain = kate.desktop \r\nz=1\r\n")
            << QByteArray("[Default Applications]\r\n" + OurLine + "\r\nz=1\r\n");
        QTest::newRow("new lines take the file's CRLF")
            << QByteArray("[Default Applications]\r\na=b")
            << QByteArray("[Default Applications]\r\na=b\r\n" + OurLine + "\r\n");
        QTest::newRow("ours second: taken back")
            << QByteArray("[Default Applications]\ntext/plain=vim.desktop;noteloom.desktop;\n")
            << QByteArray("[Default Applications]\n" + OurLine + "\n");
        QTest::newRow("duplicates: only the other program's line changes")
            << QByteArray("[Default Applications]\ntext/plain=noteloom.desktop\n"
                          "[Default Applications]\ntext/plain=vim.desktop\n")
            << QByteArray("[Default Applications]\ntext/plain=noteloom.desktop\n"
                          "[Default Applications]\n" +
                          OurLine + "\n");
        QTest::newRow("key in other groups and comments untouched")
            << QByteArray("[Added Associations]\ntext/plain=vim.desktop\n"
                          "[Default Applications]\n#text/plain=vim.desktop\n")
            << QByteArray("[Added Associations]\ntext/plain=vim.desktop\n"
                          "[Default Applications]\n" +
                          OurLine + "\n#text/plain=vim.desktop\n");
        QTest::newRow("group names match case")
            << QByteArray("[default applications]\ntext/plain=vim.desktop\n")
            << QByteArray("[default applications]\ntext/plain=vim.desktop\n"
                          "[Default Applications]\n" +
                          OurLine + "\n");
        // The NUL is built with an explicit length of 3, because a plain C-string literal would
        // end at the NUL.
        const QByteArray garbage = QByteArray("\xff\xfe garbage\n[Default Applications\n=\n") +
                                   QByteArray("\0x\n", 3) + "[Default Applications]\n\xc3(=\x01\n";
        QTest::newRow("garbage, NULs and bad UTF-8 kept")
            << QByteArray(garbage + "text/plain=a\n") << QByteArray(garbage + OurLine + "\n");
    }
    void defaultHandler()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // An empty optional means nothing needs to change. Calling it again on the result must
        // give that, so the change is made only once.
        const std::optional<QByteArray> result = association::withDefaultHandler(before);
        QVERIFY(result);
        QCOMPARE(*result, after);
        // A second start finds it ours.
        QVERIFY(!association::withDefaultHandler(*result));
    }

    void alreadyOurs_data()
    {
        QTest::addColumn<QByteArray>("list");
        // Having this program first is enough, with or without fallbacks and blanks around the
        // equals sign. Compare the "ours second" row, which is rewritten.
        QTest::newRow("bare") << QByteArray("[Default Applications]\ntext/plain=noteloom.desktop");
        QTest::newRow("with fallbacks")
            << QByteArray("[Default Applications]\n text/plain = noteloom.desktop;vim.desktop;\n");
    }
    void alreadyOurs()
    {
        QFETCH(QByteArray, list);
        QVERIFY(!association::withDefaultHandler(list));
    }

    // ------------------------------------------------------------ whole starts

    void firstStartWritesBoth()
    {
        // Both folders are removed first, so the start must create them as well as write the two
        // files.
        QDir(m_dataHome).removeRecursively();
        QDir(m_configHome).removeRecursively();
        QVERIFY(start());
        QCOMPARE(readBytes(entryPath()), association::desktopEntry(m_program).value());
        QCOMPARE(readBytes(listPath()), QByteArray("[Default Applications]\n" + OurLine + "\n"));
    }

    void aStartTakesTextBackAndKeepsEveryOtherByte()
    {
        // The file mixes a comment, a blank line and other groups with CRLF endings. Only the one
        // text/plain line under [Default Applications] may change.
        const QByteArray before = "# written by hand\r\n[Added Associations]\r\n"
                                  "text/plain=vim.desktop;\r\n\r\n[Default Applications]\r\n"
                                  "application/pdf=evince.desktop\r\n"
                                  "text/plain=org.gnome.TextEditor.desktop\r\n"
                                  "x-scheme-handler/http=firefox.desktop\r\n[Removed "
                                  "Associations]\r\n";
        testsupport::writeFile(listPath(), before);
        QVERIFY(QFile::setPermissions(listPath(), QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(start());
        QByteArray expected = before;
        expected.replace("text/plain=org.gnome.TextEditor.desktop", OurLine);
        QCOMPARE(readBytes(listPath()), expected);
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(listPath()).constData(), &st), 0);
        // The mask drops the file-type bits, leaving only the permissions, which must still be the
        // 0600 set above.
        QCOMPARE(st.st_mode & 07777, 0600u);
    }

    void aStartWhenOursChangesOnlyTheDesktopEntry()
    {
        // The first start makes the list ours. After that, a start with a new path must change
        // only the entry's Exec and leave the list file itself in place.
        QVERIFY(start(u"/old/place/noteloom"_s));
        const QByteArray list = readBytes(listPath());
        const ino_t listInode = inodeOf(listPath());
        QVERIFY(listInode != 0);

        QVERIFY(start(u"/new place/noteloom"_s));
        QCOMPARE(readBytes(listPath()), list);
        QCOMPARE(inodeOf(listPath()), listInode); // not even rewritten
        QCOMPARE(keyOf(readBytes(entryPath()), "Exec"), u"\"/new place/noteloom\" %f"_s);
    }

    void aStartLeavesARightEntryAloneAndMendsAWrongOne()
    {
        // Starting again with the same program keeps the entry file. An entry changed by hand is
        // replaced by the exact expected bytes.
        QVERIFY(start());
        const ino_t entryInode = inodeOf(entryPath());
        QVERIFY(entryInode != 0);
        QVERIFY(start());
        QCOMPARE(inodeOf(entryPath()), entryInode); // not even rewritten

        testsupport::writeFile(entryPath(), "[Desktop Entry]\nExec=elsewhere %f\n");
        QVERIFY(start());
        QCOMPARE(readBytes(entryPath()), association::desktopEntry(m_program).value());
    }

    void aLinkedListStaysALink()
    {
        const QString real = m_dir.filePath(u"dotfiles-mimeapps.list"_s);
        testsupport::writeFile(real, "[Default Applications]\ntext/plain=vim.desktop\n");
        // The list is a symlink into another folder. The start must write through to the target
        // and keep the link.
        QVERIFY(QFile::link(real, listPath()));
        QVERIFY(start());
        QVERIFY(QFileInfo(listPath()).isSymLink());
        QCOMPARE(readBytes(real), QByteArray("[Default Applications]\n" + OurLine + "\n"));
    }

    // ------------------------------------------------------------ failures are silent

    void noApplicationsFolderStopsBeforeTheList()
    {
        // A file where the folder should be: no entry can be written, so the list
        // must not name one.
        testsupport::writeFile(m_dataHome + u"/applications"_s, "not a folder");
        // The list exists and would need changing, but the start fails before touching it, and the
        // file in the folder's place is left as it is.
        testsupport::writeFile(listPath(), "[Default Applications]\ntext/plain=vim.desktop\n");
        QVERIFY(!start());
        QCOMPARE(readBytes(listPath()),
                 QByteArray("[Default Applications]\ntext/plain=vim.desktop\n"));
        QCOMPARE(readBytes(m_dataHome + u"/applications"_s), QByteArray("not a folder"));
    }

    void unwritableApplicationsFolder()
    {
        // Root bypasses the read-and-search-only permission, so the test would prove nothing when
        // run as root.
        if (::geteuid() == 0)
            QSKIP("root may write into any folder");
        const QString applications = m_dataHome + u"/applications"_s;
        QVERIFY(QDir().mkpath(applications));
        QVERIFY(QFile::setPermissions(applications, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!start());
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!QFile::exists(listPath()));
        // Write permission is given back so the temporary directory can be removed.
        QFile::setPermissions(applications, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Without either folder there is nothing to do: not even the entry is written,
    // since a default could not name it.
    void aMissingFolderNameWritesNothing()
    {
        // Either folder name being empty is enough for the start to fail.
        QVERIFY(!app::registerTxtAssociation(m_program, m_dataHome, QString()));
        QVERIFY(!app::registerTxtAssociation(m_program, QString(), m_configHome));
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!QFile::exists(listPath()));
    }

    void unreadableListIsNeverReplaced()
    {
        // A folder in its place stands for a list that cannot be read, also for root.
        QVERIFY(QDir().mkpath(listPath()));
        testsupport::writeFile(listPath() + u"/keep"_s, "x");
        QVERIFY(!start());
        QVERIFY(QFileInfo(listPath()).isDir());
        QCOMPARE(readBytes(listPath() + u"/keep"_s), QByteArray("x"));
        QVERIFY(QFile::exists(entryPath()));
    }

    void aPipeInPlaceOfTheListDoesNotBlock()
    {
        // A start must return instead of waiting on a pipe that has no writer. lstat then confirms
        // the pipe was not replaced by a regular file.
        QCOMPARE(::mkfifo(QFile::encodeName(listPath()).constData(), 0600), 0);
        QVERIFY(!start());
        struct stat st
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(listPath()).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }

    void readOnlyConfigFolder()
    {
        if (::geteuid() == 0)
            QSKIP("root may write into any folder");
        const QByteArray before = "[Default Applications]\ntext/plain=vim.desktop\n";
        testsupport::writeFile(listPath(), before);
        // The permissions are restored before the comparisons, so a failed comparison cannot leave
        // the folder impossible to clean up. The listing, hidden files included, shows no
        // temporary file was left.
        QVERIFY(QFile::setPermissions(m_configHome, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!start());
        QFile::setPermissions(m_configHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readBytes(listPath()), before);
        QCOMPARE(
            QDir(m_configHome).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{u"mimeapps.list"_s});
    }

    void readOnlyListIsKept()
    {
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        const QByteArray before = "[Default Applications]\ntext/plain=vim.desktop\n";
        testsupport::writeFile(listPath(), before);
        // The folder stays writable, so replacing the file would be possible, but a list that
        // cannot be written is kept anyway.
        QVERIFY(QFile::setPermissions(listPath(), QFile::ReadOwner));
        QVERIFY(!start());
        QCOMPARE(readBytes(listPath()), before);
    }

    void configHomeIsAFile()
    {
        QVERIFY(QDir(m_configHome).removeRecursively());
        // With a file in place of the config folder the start fails, yet the entry, which does not
        // depend on that folder, is still written.
        testsupport::writeFile(m_configHome, "a file");
        QVERIFY(!start());
        QCOMPARE(readBytes(m_configHome), QByteArray("a file"));
        QVERIFY(QFile::exists(entryPath()));
    }

    // The program's own start uses the XDG folders of the environment.
    void defaultFoldersComeFromTheEnvironment()
    {
        // Without arguments the XDG variables are used, and they must be set for this test.
        // TryExec must then name the running test binary.
        QVERIFY(app::registerTxtAssociation());
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(!data.isEmpty() && !config.isEmpty());
        QCOMPARE(keyOf(readBytes(data + u"/applications/noteloom.desktop"_s), "TryExec"),
                 QCoreApplication::applicationFilePath());
        QVERIFY(readBytes(config + u"/mimeapps.list"_s).contains(OurLine));
    }
};

NOTELOOM_TEST_MAIN(FileAssociationTest)
#include "tst_fileassociation.moc"
