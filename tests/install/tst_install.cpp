// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Returns the whole file, or an empty array when it cannot be opened. An unreadable file and an
// empty one therefore look the same to callers.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The outcome of one child process. exitCode stays -1 when the process timed out or did not exit
// normally, so a check for 0 fails in both cases.
struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// Starts program with the given environment and waits up to 240000 ms (four minutes). Stderr is
// merged into stdout, so one buffer holds every diagnostic for a failure message. On timeout the
// default Run comes back, with exit code -1 and no output. A crash also gives -1 but keeps
// whatever was printed.
Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(240000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

} // namespace

// `cmake --install` of this build into a temporary DESTDIR.
class InstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_destDir;
    QString m_prefix; // the installed /usr

    // Maps a prefix-relative path to its place under the temporary DESTDIR. For example,
    // "bin/noteloom" becomes "<tmp>/usr/bin/noteloom".
    QString installed(const QString& relative) const { return m_prefix + u'/' + relative; }

    // The validators are part of the test set-up; a missing one is a failure, not a skip.
    QString tool(const QString& name, const char* package)
    {
        // findExecutable searches PATH and returns an empty string when nothing is found. The
        // warning names the package to install, and callers then fail on the empty path with
        // QVERIFY.
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            qWarning("%s is missing: install the package %s", qPrintable(name), package);
        return path;
    }

private Q_SLOTS:
    // Runs once before every test function. All other checks read from m_prefix, so a failed
    // install fails each of them.
    void initTestCase()
    {
        QVERIFY(m_destDir.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With DESTDIR set, cmake --install keeps the /usr prefix in its paths but writes the
        // files under the temporary folder. For example, /usr/bin/noteloom lands in
        // <tmp>/usr/bin/noteloom.
        environment.insert(u"DESTDIR"_s, m_destDir.path());
        const Run install =
            run(QStringLiteral(NOTELOOM_CMAKE_COMMAND),
                {u"--install"_s, QStringLiteral(NOTELOOM_BUILD_DIR), u"--prefix"_s, u"/usr"_s},
                environment);
        // The merged install output becomes the failure message.
        QVERIFY2(install.exitCode == 0, install.output.constData());
        // Set only after a successful install, because QVERIFY2 returns early on failure.
        m_prefix = m_destDir.path() + u"/usr"_s;
    }

    // Each row pairs a path under the prefix with the file in the source tree that must be
    // installed there byte for byte.
    void filesInTheirPlaces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("source");
        const QString packaging = QStringLiteral(NOTELOOM_PACKAGING_DIR);
        const QString icons = QStringLiteral(NOTELOOM_ICON_DIR);
        QTest::newRow("desktop entry")
            << u"share/applications/noteloom.desktop"_s << packaging + u"/noteloom.desktop"_s;
        QTest::newRow("metainfo") << u"share/metainfo/io.noteloom.Noteloom.metainfo.xml"_s
                                  << packaging + u"/io.noteloom.Noteloom.metainfo.xml"_s;
        QTest::newRow("copyright")
            << u"share/doc/noteloom/copyright"_s << packaging + u"/copyright"_s;
        QTest::newRow("scalable icon")
            << u"share/icons/hicolor/scalable/apps/noteloom.svg"_s << icons + u"/noteloom.svg"_s;
        // Each size adds a row whose name is formatted by addRow. For example, 48 gives the row
        // "48px icon", the path share/icons/hicolor/48x48/apps/noteloom.png and the source
        // noteloom-48.png.
        for (const int size : {32, 48, 256})
            QTest::addRow("%dpx icon", size)
                << u"share/icons/hicolor/%1x%1/apps/noteloom.png"_s.arg(size)
                << icons + u"/noteloom-%1.png"_s.arg(size);
    }
    void filesInTheirPlaces()
    {
        QFETCH(QString, path);
        QFETCH(QString, source);
        const QByteArray bytes = readBytes(installed(path));
        // Checked before the comparison: readBytes gives two empty arrays for a missing installed
        // file and a missing source, and those would compare equal.
        QVERIFY2(!bytes.isEmpty(), qPrintable(installed(path)));
        QCOMPARE(bytes, readBytes(source));
    }

    // Each PNG sits in the folder of its own size.
    void iconSizesMatchTheirFolders()
    {
        // The same three sizes as the rows in filesInTheirPlaces_data.
        for (const int size : {32, 48, 256}) {
            const QImage image(
                installed(u"share/icons/hicolor/%1x%1/apps/noteloom.png"_s.arg(size)));
            // A missing or unreadable file loads as a null image, whose size matches none of these
            // sizes.
            QCOMPARE(image.size(), QSize(size, size));
        }
    }

    void programIsInstalledAndRuns()
    {
        const QFileInfo program(installed(u"bin/noteloom"_s));
        QVERIFY(program.isFile() && program.isExecutable());
        // The installed binary must equal the built one byte for byte, so any change made during
        // install fails here.
        QCOMPARE(readBytes(program.filePath()), readBytes(QStringLiteral(NOTELOOM_EXE)));
    }

    void desktopEntryIsValid()
    {
        // A missing validator fails this test instead of skipping it.
        const QString validator = tool(u"desktop-file-validate"_s, "desktop-file-utils");
        QVERIFY(!validator.isEmpty());
        const QString entry = installed(u"share/applications/noteloom.desktop"_s);
        const Run result = run(validator, {entry});
        // Requires both exit code 0 and no output at all, so warnings or hints printed alongside a
        // successful exit also fail the test and are shown.
        QVERIFY2(result.exitCode == 0 && result.output.isEmpty(), result.output.constData());
        const QByteArray bytes = readBytes(entry);
        // The newlines on both sides make each key match a whole line only. A longer value such as
        // "Exec=noteloom %f --x", or a key that merely ends in "Exec=", does not match.
        QVERIFY(bytes.contains("\nExec=noteloom %f\n"));
        QVERIFY(bytes.contains("\nIcon=noteloom\n"));
        QVERIFY(bytes.contains("\nMimeType=text/plain;\n"));
    }

    // Debian's copyright format: a header naming the format, and for every licence
    // a Files paragraph names, a stand-alone paragraph with its text.
    void copyrightIsMachineReadable()
    {
        const QString text =
            QString::fromUtf8(readBytes(installed(u"share/doc/noteloom/copyright"_s)));
        // Paragraphs are separated by blank lines. SkipEmptyParts drops the empty pieces left by
        // extra blank lines or a trailing blank line.
        const QStringList paragraphs = text.split(u"\n\n"_s, Qt::SkipEmptyParts);
        // At least three paragraphs: the format header, one Files paragraph and one stand-alone
        // licence text.
        QVERIFY(paragraphs.size() >= 3);
        QVERIFY(paragraphs.first().startsWith(
            u"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"_s));
        QStringList used;
        QStringList given;
        for (const QString& paragraph : paragraphs) {
            const QStringList lines = paragraph.split(u'\n');
            const auto license = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
                return l.startsWith(u"License: "_s);
            });
            if (license == lines.end())
                continue;
            // mid(9) drops the nine characters of "License: ". For example, "License: GPL-3+ "
            // gives "GPL-3+".
            const QString name = license->mid(9).trimmed();
            // A Files paragraph counts as using the licence. A paragraph that starts with License:
            // counts as giving it only when it has lines beyond the name, that is, some licence
            // text.
            if (paragraph.startsWith(u"Files: "_s))
                used.append(name);
            else if (paragraph.startsWith(u"License: "_s) && lines.size() > 1)
                given.append(name);
        }
        QVERIFY(!used.isEmpty());
        // The program itself.
        QCOMPARE(used.first(), u"GPL-3+"_s);
        // A licence named by several Files paragraphs passes as long as one stand-alone paragraph
        // gives it.
        for (const QString& name : std::as_const(used))
            QVERIFY2(given.contains(name), qPrintable(name));
    }

    void metainfoIsValid()
    {
        const QString appstream = tool(u"appstreamcli"_s, "appstream");
        QVERIFY(!appstream.isEmpty());
        // --no-net keeps appstreamcli from checking anything over the network.
        const Run file =
            run(appstream, {u"validate"_s, u"--no-net"_s,
                            installed(u"share/metainfo/io.noteloom.Noteloom.metainfo.xml"_s)});
        QVERIFY2(file.exitCode == 0, file.output.constData());
        // The whole tree: the metainfo's launchable finds the desktop entry, and its icon.
        const Run tree = run(appstream, {u"validate-tree"_s, u"--no-net"_s, m_destDir.path()});
        QVERIFY2(tree.exitCode == 0, tree.output.constData());
    }
};

NOTELOOM_TEST_MAIN(InstallTest)
#include "tst_install.moc"
