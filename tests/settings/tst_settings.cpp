// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "settings/Settings.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using settings::SettingsFile;

namespace {

// Returns an empty array for a missing or unreadable file, so the comparison fails instead of the
// test erroring out.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// init gives each row a new temporary directory and cleanup deletes it, so every row starts with
// no settings file.
class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // emplace destroys any earlier directory and creates a fresh one.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void valueTravelsWhole_data();
    void valueTravelsWhole();
    void fileIsPrivate_data();
    void fileIsPrivate();

private:
    QString path() const { return m_dir->filePath(u"Noteloom.ini"_s); }

    std::optional<QTemporaryDir> m_dir;
};

// Values with blanks at either end, or wrapped in quotes, are stored inside double quotes. For
// example, "q.txt" in quotes is stored with a second pair around it, which is stripped on reading.
// All other values are stored raw.
void SettingsTest::valueTravelsWhole_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("ordinary path, written raw")
        << u"/home/ann/my notes.txt"_s << QByteArray("/home/ann/my notes.txt");
    QTest::newRow("empty, written raw") << QString() << QByteArray();
    QTest::newRow("quote at one end only, written raw") << u"\"a.txt"_s << QByteArray("\"a.txt");
    QTest::newRow("quotes inside, written raw")
        << u"/tmp/say \"hi\".txt"_s << QByteArray("/tmp/say \"hi\".txt");
    QTest::newRow("leading blank") << u" lead.txt"_s << QByteArray("\" lead.txt\"");
    QTest::newRow("trailing blank") << u"/tmp/trail.txt "_s << QByteArray("\"/tmp/trail.txt \"");
    QTest::newRow("trailing tab") << u"/tmp/tab.txt\t"_s << QByteArray("\"/tmp/tab.txt\t\"");
    QTest::newRow("only blanks") << u"  "_s << QByteArray("\"  \"");
    QTest::newRow("value in double quotes") << u"\"q.txt\""_s << QByteArray("\"\"q.txt\"\"");
    QTest::newRow("value in single quotes") << u"'q.txt'"_s << QByteArray("\"'q.txt'\"");
    QTest::newRow("quote and blank") << u"\"q.txt\" "_s << QByteArray("\"\"q.txt\" \"");
}

// Every string the program stores (the last folder, the recent files, the
// hand-off mailbox) comes back exactly as it was written.
void SettingsTest::valueTravelsWhole()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, stored);

    SettingsFile file(path());
    file.write(settings::CurrentDirectory, value);
    file.write(settings::FileToOpen, value);
    file.writeString(settings::FileHistorySection, u"File1"_s, value);

    // The three sections appear in the order written, each with one key, and lines end in LF only.
    QCOMPARE(fileBytes(path()),
             QByteArray("[Directories]\nCurrent=" + stored + "\n[File To Open]\nFile=" + stored +
                        "\n[FileHistory]\nFile1=" + stored + "\n"));
    // Read through a second object, as another instance would.
    const SettingsFile other(path());
    // Reading back must give exactly the value written, with the quotes added for storage removed.
    QCOMPARE(other.read(settings::CurrentDirectory), value);
    QCOMPARE(other.read(settings::FileToOpen), value);
    QCOMPARE(other.readSectionValues(settings::FileHistorySection),
             QStringList{u"File1="_s + value});
}

void SettingsTest::fileIsPrivate_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("after");
    QTest::newRow("new file: the owner's only") << false << 0u << 0600u;
    QTest::newRow("existing file keeps its mode") << true << 0644u << 0644u;
}

// The file holds the MinLock password hash: a new one is the owner's only, even
// under a umask that lets everyone read; one the user opened up stays as it is.
void SettingsTest::fileIsPrivate()
{
    QFETCH(bool, exists);
    QFETCH(uint, before);
    QFETCH(uint, after);

    // chmod and stat take the path in the local 8-bit file name encoding.
    const QByteArray native = QFile::encodeName(path());
    if (exists) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(native.constData(), before), 0);
    }
    // With umask 0 nothing is masked off, so a 0600 mode must come from the settings code itself.
    // The guard restores the old mask even when a check returns early.
    const mode_t mask = ::umask(0);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    // Writing an empty value still creates the file.
    SettingsFile(path()).write(settings::FileToOpen, QString());
    struct stat st;
    QCOMPARE(::stat(native.constData(), &st), 0);
    // Only the permission, setuid, setgid and sticky bits are compared, not the file type bits.
    QCOMPARE(uint(st.st_mode & 07777), after);
}

NOTELOOM_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
