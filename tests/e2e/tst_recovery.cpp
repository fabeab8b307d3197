// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "documents/RecoveryStore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// Unsaved text through a SIGKILL: the program, typed into, is killed; the
// next start asks once and brings the text back (or deletes it).
class RecoveryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString folder() { return documents::RecoveryStore::defaultFolder(); }
    static QStringList snapshots()
    {
        return QDir(folder()).entryList({QStringLiteral("*.snapshot")}, QDir::Files, QDir::Name);
    }
    static int mode(const QString& path)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    static QString decoded(const QByteArray& field)
    {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
    }

private Q_SLOTS:
    void killedThenStartedAgain_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("Yes restores") << true;
        QTest::newRow("No deletes") << false;
    }

    void killedThenStartedAgain()
    {
        QFETCH(bool, restore);
        const QString file =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("notes.txt")), "first\nsecond\n");

        QProcess crashed;
        crashed.start(
            QStringLiteral(NOTELOOM_RECOVERY_TRIAL),
            {QStringLiteral("crash"), file, QStringLiteral("hello"), QStringLiteral("big ")});
        QVERIFY(crashed.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n")) {
            QVERIFY2(crashed.waitForReadyRead(60000), crashed.readAllStandardError().constData());
            output += crashed.readAllStandardOutput();
        }
        crashed.kill(); // SIGKILL: no destructor, no Exit
        QVERIFY(crashed.waitForFinished());
        QCOMPARE(snapshots().size(), 2);
        QCOMPARE(mode(folder()), 0700);
        for (const QString& name : snapshots())
            QCOMPARE(mode(folder() + QLatin1Char('/') + name), 0600);

        QProcess next;
        next.start(QStringLiteral(NOTELOOM_RECOVERY_TRIAL),
                   {QStringLiteral("restore"), QLatin1String(restore ? "yes" : "no")});
        QVERIFY(next.waitForFinished(60000));
        QCOMPARE(next.exitCode(), 0);
        QStringList boxes;
        QList<QList<QByteArray>> tabs;
        for (const QByteArray& line : next.readAllStandardOutput().split('\n')) {
            if (line.startsWith("BOX "))
                boxes.append(decoded(line.mid(4)));
            else if (line.startsWith("TAB "))
                tabs.append(line.mid(4).split(' '));
        }
        QCOMPARE(boxes.size(), 1);
        // The question, then the documents, a line each.
        const QStringList question = boxes.first().split(QLatin1Char('\n'));
        QCOMPARE(question.first(), QStringLiteral("Noteloom was not closed properly. Restore the "
                                                  "unsaved text of 2 documents?"));
        QCOMPARE(question.size(), 6);
        QCOMPARE(question.at(2), QStringLiteral("Untitled1"));
        QCOMPARE(question.at(3), file);
        QCOMPARE(question.at(5), QStringLiteral("No discards the kept text for good."));
        // path, caption, caret, modified, text
        using Tab = QStringList;
        QList<Tab> expected;
        if (restore) {
            // Under the name the question gave, in place of the start's empty tab.
            expected.append({QString(), QStringLiteral("Untitled1"), QStringLiteral("5"),
                             QStringLiteral("1"), QStringLiteral("hello")});
            expected.append({file, QStringLiteral("notes.txt"), QStringLiteral("10"),
                             QStringLiteral("1"), QStringLiteral("first\nbig second\n")});
        } else {
            expected.append({QString(), QStringLiteral("Untitled1"), QStringLiteral("0"),
                             QStringLiteral("0"), QString()});
        }
        QList<Tab> actual;
        for (const QList<QByteArray>& fields : tabs) {
            Tab tab;
            for (const QByteArray& field : fields)
                tab.append(decoded(field));
            actual.append(tab);
        }
        QCOMPARE(actual, expected);
        // The file itself was never written; the second start ended normally
        // and left nothing behind.
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("first\nsecond\n"));
        QCOMPARE(snapshots(), QStringList());
    }

    // A file with a second name is saved in place: a kill while it is being
    // overwritten leaves the copy of its old contents, which the next start offers.
    void killedWhileSavingInPlace()
    {
        const QString file =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("linked.txt")), "first\nsecond\n");
        QCOMPARE(
            ::link(
                QFile::encodeName(file).constData(),
                QFile::encodeName(m_dir.filePath(QStringLiteral("second name.txt"))).constData()),
            0);

        QProcess crashed;
        crashed.start(QStringLiteral(NOTELOOM_RECOVERY_TRIAL),
                      {QStringLiteral("save"), file, QStringLiteral("new ")});
        QVERIFY(crashed.waitForStarted());
        QByteArray output;
        while (!output.contains("writing\n")) {
            QVERIFY2(crashed.waitForReadyRead(60000), crashed.readAllStandardError().constData());
            output += crashed.readAllStandardOutput();
        }
        crashed.kill();
        QVERIFY(crashed.waitForFinished());
        QCOMPARE(snapshots().size(), 1);
        QCOMPARE(mode(folder() + QLatin1Char('/') + snapshots().first()), 0600);

        QProcess next;
        next.start(QStringLiteral(NOTELOOM_RECOVERY_TRIAL),
                   {QStringLiteral("restore"), QStringLiteral("yes")});
        QVERIFY(next.waitForFinished(60000));
        QCOMPARE(next.exitCode(), 0);
        QStringList boxes;
        QStringList tabs;
        for (const QByteArray& line : next.readAllStandardOutput().split('\n')) {
            if (line.startsWith("BOX "))
                boxes.append(decoded(line.mid(4)));
            else if (line.startsWith("TAB ")) {
                QStringList fields;
                for (const QByteArray& field : line.mid(4).split(' '))
                    fields.append(decoded(field));
                tabs.append(fields.join(QLatin1Char(' ')));
            }
        }
        QCOMPARE(boxes.size(), 1);
        // The question names the file, on the line after the question itself.
        QCOMPARE(boxes.first().split(QLatin1Char('\n')).at(2), file);
        // path, caption, caret, modified, text: the old contents, to save
        // again, in place of the empty start-up tab.
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.at(0), file + QStringLiteral(" linked.txt 0 1 first\nsecond\n"));
        QCOMPARE(snapshots(), QStringList());
    }
};

NOTELOOM_TEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
