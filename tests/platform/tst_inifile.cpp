// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/IniFile.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::IniFile;
using platform::PlatformError;

namespace {

// A marker that no row reads back from a file, so "missing" and "empty value" give different
// results.
const QString Default = QStringLiteral("<default>");

// Byte strings with NULs in them, without counting by hand.
template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's terminating NUL, hence N - 1. Passing an explicit length keeps
    // embedded NULs.
    return QByteArray(text, N - 1);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Returns a null array when the file cannot be opened, which never equals non-empty expected
    // bytes.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Run as a child of concurrentWritersLoseNothing: says "ready", waits for "go"
// on stdin so that all writers start together, then writes its keys one by one.
[[noreturn]] void runWriter(const QStringList& args)
{
    // args: [1] is "--ini-writer", [2] the ini path, [3] the writer id, [4] the number of keys to
    // write.
    const QString path = args.at(2);
    const int id = args.at(3).toInt();
    const int count = args.at(4).toInt();
    std::fputs("ready\n", stdout);
    // The flush makes "ready" reach the parent right away; without it, stdout to a pipe would hold
    // it back and the parent would wait forever.
    std::fflush(stdout);
    char go[16];
    // End of input before "go" exits with 2, which the parent sees as a non-zero exit code.
    if (!std::fgets(go, sizeof go, stdin))
        std::exit(2);
    try {
        IniFile ini(path);
        // Each iteration writes once into the "shared" section, where all writers compete for the
        // same section, and once into this writer's own section. Keys and values carry id and i,
        // so the parent can check each one.
        for (int i = 0; i < count; ++i) {
            const QString value = QStringLiteral("w%1v%2").arg(id).arg(i);
            ini.writeString(QStringLiteral("shared"), QStringLiteral("w%1k%2").arg(id).arg(i),
                            value);
            ini.writeString(QStringLiteral("writer%1").arg(id), QStringLiteral("k%1").arg(i),
                            value);
        }
    } catch (const PlatformError& e) {
        // A refused write exits with 1 after printing the message, and the parent's exit-code
        // check then fails.
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
    std::exit(0);
}

// Runs work on a thread of its own; when it has not finished within a bound far
// above its real cost, it is taken to be blocked in opening the pipe, is released
// by opening the pipe's other end until it ends, and false is returned.
bool finishesWithoutBlocking(const QString& pipe, const std::function<void()>& work)
{
    // A std::async future blocks in its destructor until the work ends, so a stuck task cannot be
    // abandoned; it must be released.
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const QByteArray native = QFile::encodeName(pipe);
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // A non-blocking open for writing fails while no reader is waiting. Once the worker is
        // blocked opening the pipe for reading, this open succeeds and releases it. Closing at
        // once gives the worker end-of-file. The loop retries every 10 ms until the work finishes.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    try {
        // Any exception from the released work is dropped, since the result is false either way.
        done.get();
    } catch (...) {
    }
    return false;
}

bool isPipe(const QString& path)
{
    struct stat st;
    // lstat looks at the path itself, so a symlink to a FIFO is not counted as one.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

class IniFileTest : public QObject
{
    Q_OBJECT

public:
    IniFileTest()
    {
        // The test executable doubles as the concurrent writer process.
        const QStringList args = QCoreApplication::arguments();
        // QTest constructs the test object before running any slot. A child started with these
        // five arguments becomes a writer here and never returns, because runWriter ends with
        // exit.
        if (args.size() == 5 && args.at(1) == u"--ini-writer")
            runWriter(args);
    }

private:
    // Replaced in init, so every test function and every data row starts in a new empty directory;
    // the old one is removed when the pointer lets it go.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name = QStringLiteral("settings.ini")) const
    {
        return m_dir->filePath(name);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QString s = QStringLiteral("s");
        const QString k = QStringLiteral("k");
        // Section and key names match without regard to case and to surrounding blanks and tabs,
        // both in the file and in the arguments.
        QTest::newRow("names without case, trimmed")
            << QByteArray("[ Editor Fonts ]\n\t Face Name \t=Courier\n") << u" editor FONTS\t"_s
            << u"FACE NAME "_s << u"Courier"_s;
        // Case folding goes beyond ASCII: "GRÖßE" finds "Größe".
        QTest::newRow("utf-8 names without case")
            << QByteArray("[Schrift]\nGröße=12\n") << u"SCHRIFT"_s << u"GRÖßE"_s << u"12"_s;
        QTest::newRow("value trimmed of blanks and tabs")
            << QByteArray("[s]\nk = \t a  b \t\n") << s << k << u"a  b"_s;
        // Quotes are removed only after trimming, and only when the first and last characters are
        // the same quote. The blanks inside the quotes stay.
        QTest::newRow("double quotes removed")
            << QByteArray("[s]\nk= \" a \" \n") << s << k << u" a "_s;
        QTest::newRow("single quotes removed") << QByteArray("[s]\nk='x'\n") << s << k << u"x"_s;
        QTest::newRow("mismatched quotes kept")
            << QByteArray("[s]\nk=\"x'\n") << s << k << u"\"x'"_s;
        QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"\n") << s << k << u"\""_s;
        QTest::newRow("empty quotes") << QByteArray("[s]\nk=''\n") << s << k << QString();
        // An empty value is returned as an empty string, not as the default.
        QTest::newRow("empty value is not the default")
            << QByteArray("[s]\nk=\n") << s << k << QString();
        QTest::newRow("equals sign in value") << QByteArray("[s]\nk=a=b\n") << s << k << u"a=b"_s;
        QTest::newRow("CRLF") << QByteArray("[s]\r\nk=v\r\nx=y\r\n") << s << k << u"v"_s;
        QTest::newRow("no final newline") << QByteArray("[s]\nk=v") << s << k << u"v"_s;
        QTest::newRow("text after the section bracket")
            << QByteArray("[s] ; the main one\nk=v\n") << s << k << u"v"_s;
        QTest::newRow("first of duplicate keys")
            << QByteArray("[s]\nk=1\n K =2\n") << s << k << u"1"_s;
        // Only the first section of a name is searched. If it lacks the key, later sections with
        // the same name are not consulted (next row).
        QTest::newRow("first of duplicate sections")
            << QByteArray("[s]\nk=1\n[t]\n[S]\nk=2\n") << s << k << u"1"_s;
        QTest::newRow("key only in a duplicate section")
            << QByteArray("[s]\nx=1\n[S]\nk=2\n") << s << k << Default;
        // Lines starting with ';' after blanks are comments, and lines without '=' are skipped.
        // "[broken" is not a header, so k=v still belongs to [s].
        QTest::newRow("comments and garbage ignored")
            << QByteArray("[s]\n;k=comment\n  ;k=comment\ngarbage\n[broken\nk=v\n") << s << k
            << u"v"_s;
        // Bytes that are not valid UTF-8 are skipped over, and a NUL inside a value is kept as
        // part of it.
        QTest::newRow("binary bytes") << bytes("\xff\xfe\x00\x01junk\n[s]\n\x80=\x81\nk=a\x00"
                                               "b\n")
                                      << s << k << QString::fromUtf8("a\0b", 3);
        // Keys before the first header belong to no section.
        QTest::newRow("key before any section") << QByteArray("k=v\n[s]\n") << s << k << Default;
        QTest::newRow("key of the next section")
            << QByteArray("[s]\n[t]\nk=v\n") << s << k << Default;
        QTest::newRow("missing section") << QByteArray("[t]\nk=v\n") << s << k << Default;
        QTest::newRow("missing key") << QByteArray("[s]\nkk=v\n") << s << k << Default;
        QTest::newRow("empty file") << QByteArray("") << s << k << Default;
        QTest::newRow("missing file") << QByteArray() << s << k << Default;
    }

    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A null array means no file is created. An empty, non-null array writes an empty file.
        if (!content.isNull())
            QVERIFY(putFile(path(), content));
        QCOMPARE(IniFile(path()).readString(section, key, Default), expected);
    }

    void readStringCutsLongValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");

        const auto ascii = [](int n) { return QByteArray(n, 'x'); };
        // The limit is 2047 characters; anything longer is cut to that.
        QTest::newRow("2047 kept") << ascii(2047) << QString(2047, u'x');
        QTest::newRow("2048 cut") << ascii(2048) << QString(2047, u'x');
        QTest::newRow("100 KB cut") << ascii(100 * 1024) << QString(2047, u'x');
        // The quotes come off first: 3000 x's between quotes are cut to 2047, with neither quote
        // left.
        QTest::newRow("quotes removed before the cut")
            << QByteArray('"' + ascii(3000) + '"') << QString(2047, u'x');
        // "é" is 2 UTF-8 bytes, so the 6000 bytes are cut at 2047 characters, not at 2047 bytes.
        QTest::newRow("counts characters, not bytes")
            << QByteArray("é").repeated(3000) << QString(2047, u'é');
        // 2047 UTF-16 units would end in half a surrogate pair; the pair goes as a whole.
        QTest::newRow("no half surrogate pair")
            << QByteArray("\xf0\x9f\x98\x80").repeated(2000) << u"😀"_s.repeated(1023);
    }

    void readStringCutsLongValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        // The "next" key after the long line shows the cut value does not swallow the next line.
        // readSectionValues must apply the same cut.
        QVERIFY(putFile(path(), "[s]\nk=" + value + "\nnext=1\n"));
        const IniFile ini(path());
        QCOMPARE(ini.readString(u"s"_s, u"k"_s, Default), expected);
        QCOMPARE(ini.readSectionValues(u"s"_s), QStringList({u"k="_s + expected, u"next=1"_s}));
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");

        // A value no row expects, so any rejected text shows up as -777.
        const int d = -777; // the default
        QTest::newRow("decimal") << QByteArray("42") << 42;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("leading zeros") << QByteArray("007") << 7;
        QTest::newRow("negative") << QByteArray("-42") << -42;
        QTest::newRow("blanks around") << QByteArray(" \t42 ") << 42;
        QTest::newRow("quoted") << QByteArray("\"42\"") << 42;
        // Hex takes a 0x, 0X or $ prefix, and a minus may stand before the prefix.
        QTest::newRow("0x") << QByteArray("0x1") << 1;
        QTest::newRow("0X mixed case digits") << QByteArray("0X1fA") << 0x1fa;
        QTest::newRow("dollar") << QByteArray("$FF") << 255;
        QTest::newRow("negative dollar") << QByteArray("-$10") << -16;
        QTest::newRow("negative 0x") << QByteArray("-0x10") << -16;
        QTest::newRow("int max") << QByteArray("2147483647") << INT_MAX;
        QTest::newRow("int min") << QByteArray("-2147483648") << INT_MIN;
        QTest::newRow("hex int max") << QByteArray("0x7FFFFFFF") << INT_MAX;
        QTest::newRow("hex int min") << QByteArray("-$80000000") << INT_MIN;
        // Decimal text outside the int range is rejected, not wrapped around.
        QTest::newRow("above int max") << QByteArray("2147483648") << d;
        QTest::newRow("below int min") << QByteArray("-2147483649") << d;
        // Hex is the value's 32 bits: system colours are written so.
        QTest::newRow("hex system colour") << QByteArray("$80000005") << int(0x80000005u);
        QTest::newRow("0x system colour") << QByteArray("0x80000008") << int(0x80000008u);
        QTest::newRow("hex all bits") << QByteArray("0xFFFFFFFF") << -1;
        // Hex needing more than 32 bits is rejected, and so is negative hex below INT_MIN,
        // although -$80000000 is accepted.
        QTest::newRow("hex above 32 bits") << QByteArray("0x100000000") << d;
        QTest::newRow("negative hex below int min") << QByteArray("-$80000001") << d;
        QTest::newRow("far too long") << QByteArray("99999999999999999999999") << d;
        QTest::newRow("empty") << QByteArray("") << d;
        QTest::newRow("trailing garbage") << QByteArray("12abc") << d;
        QTest::newRow("letters") << QByteArray("abc") << d;
        QTest::newRow("blank inside") << QByteArray("1 2") << d;
        QTest::newRow("fraction") << QByteArray("1.5") << d;
        // Only a minus is accepted as a sign.
        QTest::newRow("plus sign") << QByteArray("+5") << d;
        QTest::newRow("minus alone") << QByteArray("-") << d;
        QTest::newRow("double minus") << QByteArray("--5") << d;
        QTest::newRow("0x alone") << QByteArray("0x") << d;
        QTest::newRow("dollar alone") << QByteArray("$") << d;
        QTest::newRow("bad hex digit") << QByteArray("0x1g") << d;
        // Hex digits are valid only after a prefix.
        QTest::newRow("hex digit without prefix") << QByteArray("1f") << d;
        QTest::newRow("minus after prefix") << QByteArray("$-1") << d;
    }

    void readInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QVERIFY(putFile(path(), "[s]\nk=" + text + "\n"));
        QCOMPARE(IniFile(path()).readInteger(u"s"_s, u"k"_s, -777), expected);
    }

    void readBool_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");

        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        // Any integer other than zero reads as true.
        QTest::newRow("any other number") << QByteArray("-2") << false << true;
        QTest::newRow("hex zero") << QByteArray("0x0") << true << false;
        // "true" is not an integer, so the default decides the result, as the next row confirms.
        QTest::newRow("word, default true") << QByteArray("true") << true << true;
        QTest::newRow("word, default false") << QByteArray("true") << false << false;
        // A null text writes the section without the key.
        QTest::newRow("missing, default true") << QByteArray() << true << true;
        QTest::newRow("missing, default false") << QByteArray() << false << false;
    }

    void readBool()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QVERIFY(putFile(path(),
                        text.isNull() ? QByteArray("[s]\n") : QByteArray("[s]\nk=" + text + "\n")));
        QCOMPARE(IniFile(path()).readBool(u"s"_s, u"k"_s, defaultValue), expected);
    }

    void readSectionValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("expected");

        // "A" finds [a] and ignores the later [A]. X=3 is dropped as a duplicate of x. The comment
        // and the garbage line are skipped. Y keeps its spelling from the file, but its name and
        // value are trimmed and unquoted, and z= stays with an empty value.
        QTest::newRow("file order, first of duplicates, as read")
            << QByteArray("[a]\r\nx=1\r\n;c=2\r\ngarbage\r\n Y = \"q\" \r\nX=3\r\nz=\r\n[b]\r\nw=4"
                          "\r\n[A]\r\nv=5\r\n")
            << u"A"_s << QStringList({u"x=1"_s, u"Y=q"_s, u"z="_s});
        QTest::newRow("empty section") << QByteArray("[a]\n[b]\nx=1\n") << u"a"_s << QStringList();
        QTest::newRow("missing section") << QByteArray("[b]\nx=1\n") << u"a"_s << QStringList();
        QTest::newRow("missing file") << QByteArray() << u"a"_s << QStringList();
    }

    void readSectionValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QStringList, expected);
        if (!content.isNull())
            QVERIFY(putFile(path(), content));
        QCOMPARE(IniFile(path()).readSectionValues(section), expected);
    }

    void writeString_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        const QString a = QStringLiteral("a");
        const QString k = QStringLiteral("k");
        const QString v = QStringLiteral("9");
        // Everything before the value is kept: indentation, the key's spelling and the blanks
        // around '='. The old value and its trailing blanks and tab are replaced.
        QTest::newRow("replace keeps the key's spelling and spacing")
            << QByteArray("[A]\n  K = old \t\nx=1\n") << a << k << v
            << QByteArray("[A]\n  K = 9\nx=1\n");
        QTest::newRow("replace empty value")
            << QByteArray("[a]\nk=\nx=1\n") << a << k << v << QByteArray("[a]\nk=9\nx=1\n");
        QTest::newRow("replace keeps CRLF") << QByteArray("[a]\r\nk=1\r\nx=2\r\n") << a << k << v
                                            << QByteArray("[a]\r\nk=9\r\nx=2\r\n");
        // Replacing the last line adds no line break that was not there.
        QTest::newRow("replace on a last line without newline")
            << QByteArray("[a]\nk=1") << a << k << v << QByteArray("[a]\nk=9");
        QTest::newRow("replace first of duplicate keys")
            << QByteArray("[a]\nk=1\nK=2\n") << a << k << v << QByteArray("[a]\nk=9\nK=2\n");
        QTest::newRow("replace in first of duplicate sections")
            << QByteArray("[a]\nk=1\n[A]\nk=2\n") << a << k << v
            << QByteArray("[a]\nk=9\n[A]\nk=2\n");
        // The value is written as given, with no quotes or escapes added.
        QTest::newRow("value written raw") << QByteArray("[a]\nk=1\n") << a << k << u" \"q\" =; "_s
                                           << QByteArray("[a]\nk= \"q\" =; \n");
        // A new key goes right after the section's last key line, so the comment and blank line
        // stay in front of [b].
        QTest::newRow("new key after the last key, before comments and blank lines")
            << QByteArray("[a]\nx=1\n;c\n\n[b]\ny=2\n") << a << k << v
            << QByteArray("[a]\nx=1\nk=9\n;c\n\n[b]\ny=2\n");
        QTest::newRow("new key in an empty section")
            << QByteArray("[a]\n[b]\n") << a << k << v << QByteArray("[a]\nk=9\n[b]\n");
        QTest::newRow("new key in a CRLF file")
            << QByteArray("[a]\r\nx=1\r\n") << a << k << v << QByteArray("[a]\r\nx=1\r\nk=9\r\n");
        // Before appending after a last line without a break, one is added in the file's style
        // (CRLF here), and the new line ends with the same break.
        QTest::newRow("new key after a last line without newline")
            << QByteArray("[a]\r\nx=1") << a << k << v << QByteArray("[a]\r\nx=1\r\nk=9\r\n");
        // With no line break in the file, LF is used.
        QTest::newRow("new key after a header without newline")
            << QByteArray("[a]") << a << k << v << QByteArray("[a]\nk=9\n");
        QTest::newRow("new key goes to the first of duplicate sections")
            << QByteArray("[a]\nx=1\n[A]\nk=1\n") << a << k << v
            << QByteArray("[a]\nx=1\nk=9\n[A]\nk=1\n");
        // k=0 before any header does not count, so a new k is added under [a].
        QTest::newRow("key before any section is not the section's")
            << QByteArray("k=0\n[a]\n") << a << k << v << QByteArray("k=0\n[a]\nk=9\n");
        // A missing section is appended at the end of the file.
        QTest::newRow("new section at the end")
            << QByteArray("[b]\nx=1\n") << a << k << v << QByteArray("[b]\nx=1\n[a]\nk=9\n");
        QTest::newRow("new section after a last line without newline, CRLF")
            << QByteArray("[b]\r\nx=1") << a << k << v
            << QByteArray("[b]\r\nx=1\r\n[a]\r\nk=9\r\n");
        QTest::newRow("new section, names trimmed")
            << QByteArray("") << u" a\t"_s << u"\tk "_s << v << QByteArray("[a]\nk=9\n");
        // A file that does not exist is created with LF line breaks.
        QTest::newRow("new file") << QByteArray() << a << k << v << QByteArray("[a]\nk=9\n");
        // Binary and garbage lines pass through byte for byte; only the k line changes.
        QTest::newRow("binary and garbage lines kept")
            << bytes("\xff\x00junk\r\n[a]\r\n;k=\x01\r\n\x80=\xfe\r\nk=1\r\n[\r\n") << a << k << v
            << bytes("\xff\x00junk\r\n[a]\r\n;k=\x01\r\n\x80=\xfe\r\nk=9\r\n[\r\n");
    }

    void writeString()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            QVERIFY(putFile(path(), before));
        IniFile ini(path());
        ini.writeString(section, key, value);
        QCOMPARE(fileBytes(path()), after);
    }

    void typedValuesRoundTrip()
    {
        IniFile ini(path());
        ini.writeInteger(u"n"_s, u"min"_s, INT_MIN);
        ini.writeInteger(u"n"_s, u"neg"_s, -5);
        ini.writeBool(u"n"_s, u"yes"_s, true);
        ini.writeBool(u"n"_s, u"no"_s, false);
        ini.writeString(u"Schrift"_s, u"Größe"_s, u"groß 😀"_s);
        QCOMPARE(fileBytes(path()), QByteArray("[n]\nmin=-2147483648\nneg=-5\nyes=1\nno=0\n"
                                               "[Schrift]\nGröße=groß 😀\n"));
        QCOMPARE(ini.readInteger(u"n"_s, u"min"_s, 0), INT_MIN);
        QCOMPARE(ini.readBool(u"n"_s, u"yes"_s, false), true);
        QCOMPARE(ini.readString(u"schrift"_s, u"GRÖßE"_s, Default), u"groß 😀"_s);

        // Nothing is cached: a change made behind the object's back is seen at once.
        QVERIFY(putFile(path(), "[n]\nneg=6\n"));
        QCOMPARE(ini.readInteger(u"n"_s, u"neg"_s, 0), 6);
        ini.writeInteger(u"n"_s, u"min"_s, 1);
        // min is added after neg, the last key of the replaced file.
        QCOMPARE(fileBytes(path()), QByteArray("[n]\nneg=6\nmin=1\n"));
    }

    // A hand-edited file with everything odd at once, plus a 100 KB value: reads
    // find the right entries, and writes change only their own lines.
    void messyFileKeptByteForByte()
    {
        QByteArray original = fileBytes(QStringLiteral(NOTELOOM_FIXTURES "/ini/messy.ini"));
        QVERIFY(original.contains("Size=$0C"));
        // 16 bytes × 6400 = 102400 bytes, the 100 KB value.
        const QByteArray big = QByteArray("0123456789abcdef").repeated(6400);
        // The [Big] section goes in just before [Recent], with CRLF to match the fixture.
        original.insert(original.indexOf("[Recent]"), QByteArray("[Big]\r\nData=" + big + "\r\n"));
        QVERIFY(putFile(path(), original));

        IniFile ini(path());
        QCOMPARE(ini.readString(u"general"_s, u"WINDOW"_s, Default), u"1"_s);
        QCOMPARE(ini.readString(u"General"_s, u"Extra"_s, Default), Default);
        QCOMPARE(ini.readString(u"Recent"_s, u"file1"_s, Default), u"C:\\notes\\a.txt"_s);
        QCOMPARE(ini.readString(u"Recent"_s, u"File9"_s, Default), Default);
        QCOMPARE(ini.readString(u"Fonts"_s, u"face"_s, Default), u"Courier New"_s);
        QCOMPARE(ini.readInteger(u"Fonts"_s, u"size"_s, 0), 12);
        // The read returns only the first MaxValueLength characters of the 100 KB value.
        QCOMPARE(ini.readString(u"Big"_s, u"Data"_s, Default),
                 QString::fromLatin1(big.left(IniFile::MaxValueLength)));
        QCOMPARE(ini.readSectionValues(u"recent"_s), QStringList({u"File1=C:\\notes\\a.txt"_s}));

        ini.writeString(u"Recent"_s, u"File2"_s, u"b.txt"_s);
        ini.writeInteger(u"fonts"_s, u"SIZE"_s, 14);
        ini.writeString(u"GENERAL"_s, u"window"_s, u"3"_s);
        ini.writeString(u"Big"_s, u"Other"_s, u"x"_s);
        ini.writeInteger(u"Tabs"_s, u"Count"_s, 2);

        QByteArray expected = original;
        // Each edit requires its text to occur exactly once, so the expected change cannot land in
        // the wrong place.
        const auto change = [&expected](const QByteArray& from, const QByteArray& to) {
            const qsizetype at = expected.indexOf(from);
            QVERIFY2(at >= 0 && expected.indexOf(from, at + 1) < 0, from.constData());
            expected.replace(at, from.size(), to);
        };
        change("file1=duplicate\r\n", "file1=duplicate\r\nFile2=b.txt\r\n");
        // SIZE is written in decimal (14 in place of $0C). The new [Tabs] section follows
        // directly, since a new section is appended at the end of the file.
        change("Size=$0C", "Size=14\r\n[Tabs]\r\nCount=2\r\n");
        change("Window=1\r\n", "Window=3\r\n");
        // Other goes after Data because Data is the last key of [Big].
        change(big + "\r\n", big + "\r\nOther=x\r\n");
        QCOMPARE(fileBytes(path()), expected);
    }

    void writeRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        const QString a = QStringLiteral("a");
        const QString k = QStringLiteral("k");
        const QString v = QStringLiteral("9");
        // The folder named in the path does not exist.
        QTest::newRow("folder missing") << u"no folder"_s << a << k << v;
        // The refused inputs would change how the line reads back: a line break or carriage return
        // starts a new line; ']' ends the header early; '=' splits the key; a blank key trims to
        // empty; ';' or '[' at the start would be read as a comment or a header.
        QTest::newRow("line break in value") << u"file"_s << a << k << u"1\n[x]"_s;
        QTest::newRow("carriage return in value") << u"file"_s << a << k << u"1\r2"_s;
        QTest::newRow("line break in key") << u"file"_s << a << u"k\nx"_s << v;
        QTest::newRow("line break in section") << u"file"_s << u"a]\n[b"_s << k << v;
        QTest::newRow("bracket in section") << u"file"_s << u"a]b"_s << k << v;
        QTest::newRow("equals sign in key") << u"file"_s << a << u"k=x"_s << v;
        QTest::newRow("empty key") << u"file"_s << a << u" "_s << v;
        QTest::newRow("key read as a comment") << u"file"_s << a << u";k"_s << v;
        QTest::newRow("key read as a section") << u"file"_s << a << u"[k]"_s << v;
    }

    void writeRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);

        const QByteArray content("[a]\nk=1\n");
        QString file = path();
        QString folder = m_dir->path();
        if (setup == u"no folder") {
            folder = m_dir->filePath(u"missing"_s);
            file = folder + u"/settings.ini"_s;
        } else {
            QVERIFY(putFile(file, content));
        }
        // Hidden is included so that a leftover dot-file would also show up in the comparison.
        const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);

        IniFile ini(file);
        try {
            ini.writeString(section, key, value);
            QFAIL("the write was not refused");
        } catch (const PlatformError& e) {
            // The message must be exactly "Unable to write to " followed by the path as given.
            QCOMPARE(e.message(), u"Unable to write to "_s + file);
        }
        // When the file exists, a refused write leaves its bytes unchanged.
        if (QFileInfo(file).isFile())
            QCOMPARE(fileBytes(file), content);
        // No temporary file left behind (the lock file may stay).
        QStringList entriesAfter = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
        // The lock file is named after the ini file plus ".lock".
        entriesAfter.removeOne(QFileInfo(file).fileName() + u".lock"_s);
        QCOMPARE(entriesAfter, entriesBefore);
    }

    void notARegularFile_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("a named pipe") << false;
        QTest::newRow("a link to a named pipe") << true;
    }

    // A pipe where the file should be reads as no file at all, without waiting for
    // a writer that never comes, and a write refuses to replace it.
    void notARegularFile()
    {
        QFETCH(bool, throughLink);
        const QString pipe = path(u"pipe"_s);
        // Opening a FIFO for reading blocks until a writer appears, unless the open is
        // non-blocking.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QString file = pipe;
        if (throughLink) {
            file = path(u"settings.ini"_s);
            // The relative link target is resolved in the same directory, so the link points at
            // the pipe.
            QCOMPARE(::symlink("pipe", QFile::encodeName(file).constData()), 0);
        }
        IniFile ini(file);

        QString text;
        int number = 0;
        bool flag = false;
        // Starting the list non-empty proves readSectionValues actually ran and returned an empty
        // list.
        QStringList values{u"not read"_s};
        QVERIFY2(finishesWithoutBlocking(pipe,
                                         [&] {
                                             text = ini.readString(u"s"_s, u"k"_s, Default);
                                             number = ini.readInteger(u"s"_s, u"n"_s, 42);
                                             flag = ini.readBool(u"s"_s, u"b"_s, true);
                                             values = ini.readSectionValues(u"s"_s);
                                         }),
                 "a read waited on the pipe");
        QCOMPARE(text, Default);
        QCOMPARE(number, 42);
        QCOMPARE(flag, true);
        QCOMPARE(values, QStringList());

        std::optional<QString> refusal;
        QVERIFY2(finishesWithoutBlocking(pipe,
                                         [&] {
                                             try {
                                                 ini.writeString(u"s"_s, u"k"_s, u"v"_s);
                                             } catch (const PlatformError& e) {
                                                 refusal = e.message();
                                             }
                                         }),
                 "the write waited on the pipe");
        QCOMPARE(refusal, std::optional<QString>(u"Unable to write to "_s + file));
        // The pipe is still a FIFO and was not replaced by a regular file.
        QVERIFY(isPipe(pipe));
        // The lock is named pipe.lock even when the file is reached through settings.ini, so the
        // lock follows the link's target. The directory holds nothing else.
        QStringList expected{u"pipe"_s, u"pipe.lock"_s};
        if (throughLink)
            expected.append(u"settings.ini"_s);
        QCOMPARE(
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name),
            expected);
    }

    // Several processes writing different keys at the same time: every key
    // survives, which only holds if each read-modify-write is exclusive.
    void concurrentWritersLoseNothing()
    {
        // 4 writers × 40 keys give 160 entries in "shared".
        constexpr int Writers = 4;
        constexpr int Keys = 40;
        const QString file = path();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The children run this same executable, so they get Qt's offscreen platform and need no
        // display.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

        std::vector<std::unique_ptr<QProcess>> writers;
        for (int id = 0; id < Writers; ++id) {
            auto& writer = writers.emplace_back(std::make_unique<QProcess>());
            writer->setProcessEnvironment(environment);
            // The children's stderr goes straight to this test's output, where a writer's error
            // message shows; stdout stays captured to read "ready".
            writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The five arguments make the child's test constructor turn it into a writer.
            writer->start(QCoreApplication::applicationFilePath(),
                          {u"--ini-writer"_s, file, QString::number(id), QString::number(Keys)});
            QVERIFY(writer->waitForStarted(-1));
        }
        for (auto& writer : writers) {
            // Waits until every writer has printed "ready" and is blocked waiting for "go".
            while (!writer->canReadLine())
                QVERIFY(writer->waitForReadyRead(-1));
        }
        // QProcess buffers writes; push each "go" out now, or the writers would
        // start one by one as the waits below come to them.
        for (auto& writer : writers) {
            writer->write("go\n");
            QVERIFY(writer->waitForBytesWritten(-1));
        }
        for (auto& writer : writers) {
            QVERIFY(writer->waitForFinished(-1));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            // Exit code 0 means the writer got "go" and none of its writes were refused.
            QCOMPARE(writer->exitCode(), 0);
        }

        const IniFile ini(file);
        // A lost key from any interleaved write would make the count fall below 160.
        QCOMPARE(ini.readSectionValues(u"shared"_s).size(), Writers * Keys);
        for (int id = 0; id < Writers; ++id) {
            QStringList expected;
            for (int i = 0; i < Keys; ++i) {
                const QString value = QStringLiteral("w%1v%2").arg(id).arg(i);
                QCOMPARE(
                    ini.readString(u"shared"_s, QStringLiteral("w%1k%2").arg(id).arg(i), Default),
                    value);
                // Each writer's own section must list its keys in the order they were written, k0
                // first, since every new key is added after the section's last key.
                expected.append(QStringLiteral("k%1=").arg(i) + value);
            }
            QCOMPARE(ini.readSectionValues(QStringLiteral("writer%1").arg(id)), expected);
        }
    }
};

NOTELOOM_TEST_MAIN(IniFileTest)
#include "tst_inifile.moc"
