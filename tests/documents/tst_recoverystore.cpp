// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowTest.h"
#include "TestMain.h"

#include "app/mainform2.h"
#include "documents/FileCommands.h"
#include "documents/RecoveryOffer.h"
#include "documents/RecoveryStore.h"
#include "documents/Workspace.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/SingleInstance.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using Answer = platform::Dialogs::Answer;
using documents::RecoveryHeader;
using documents::RecoverySnapshot;
using documents::RecoveryStore;

// The recovery store behind the real main window: what it keeps, what it
// removes, and what a start does with what an ended process left.
class RecoveryStoreTest : public testsupport::MainWindowTest
{
    Q_OBJECT

    RecoveryStore& store() { return m_main->recovery(); }
    QString folder() { return store().folder(); }
    QStringList snapshots(const QString& in = {})
    {
        return QDir(in.isEmpty() ? folder() : in)
            .entryList({QStringLiteral("*.snapshot")}, QDir::Files, QDir::Name);
    }
    // A snapshot as an ended process with this token left it: the UTF-8 text,
    // encoded in format.
    QString leave(const QString& token, const RecoveryHeader& header, QByteArrayView utf8,
                  const platform::TextFormat& format = {}, int serial = 1)
    {
        const QString file = folder() + QStringLiteral("/%1-%2.snapshot").arg(token).arg(serial);
        documents::writeRecoverySnapshot(file, header, utf8, format);
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        platform::setApplicationTitle(QStringLiteral("Noteloom v2.01"));
        QCoreApplication::setApplicationName(QStringLiteral("Noteloom"));
    }

    void init()
    {
        startMainWindow();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
    }

    void cleanup()
    {
        stopMainWindow();
        QDir(RecoveryStore::defaultFolder()).removeRecursively();
    }

    // Unsaved text is kept until the document no longer needs it.
    void snapshotGoesWithTheChanges_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("saved") << "save";
        QTest::newRow("closed with No") << "close";
        QTest::newRow("discarded at Exit") << "exit";
        QTest::newRow("discarded as the session ends") << "session";
    }

    void snapshotGoesWithTheChanges()
    {
        QFETCH(QString, how);
        QCOMPARE(RecoveryStore::defaultFolder(),
                 qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/noteloom/recovery"));
        const QString file = testsupport::writeFile(m_dir->filePath(QStringLiteral("a.txt")), "a");
        trigger("fileNew");
        platform::RichEdit* editor = workspace().AddEditorTab(file);
        store().snapshotNow();
        QCOMPARE(snapshots(), QStringList()); // nothing unsaved
        editor->setSelText(QStringLiteral("unsaved "));
        store().snapshotNow();
        QCOMPARE(snapshots().size(), 1);

        if (how == QLatin1String("save")) {
            trigger("fileSave");
        } else if (how == QLatin1String("close")) {
            m_dialogs.answers = {Answer::No};
            trigger("fileClose");
            QCOMPARE(workspace().count(), 2);
        } else if (how == QLatin1String("exit")) {
            m_dialogs.answers = {Answer::No};
            QVERIFY(m_main->fileExitClick());
        } else {
            // The program goes on until the session manager ends it, which
            // may be a kill: the text the user gave up on must not come back.
            m_dialogs.answers = {Answer::No};
            QVERIFY(m_main->WMQueryEndSession([] { return true; }));
            QVERIFY(editor->isModified());
        }
        store().waitForWrites();
        QCOMPARE(snapshots(), QStringList());
        QCOMPARE(m_dialogs.boxes.size(), how == QLatin1String("save") ? 0 : 1);
    }

    // A big document, edited in the middle (where the component's buffer has
    // its gap), is kept whole and in its own encoding.
    void bigDocumentIsKeptWhole()
    {
        const QByteArray words = QByteArray("caf\xe9 au lait\r\n").repeated(400000);
        const QString file =
            testsupport::writeFile(m_dir->filePath(QStringLiteral("big.txt")), words);
        platform::RichEdit* editor = workspace().AddEditorTab(file);
        const qsizetype middle = words.size() / 2;
        editor->select(middle, 0);
        editor->setSelText(QStringLiteral("\u00e9t\u00e9"));
        store().snapshotNow();
        const QStringList files = snapshots();
        QCOMPARE(files.size(), 1);
        QString reason;
        const std::optional<RecoverySnapshot> kept =
            documents::readRecoverySnapshot(folder() + QLatin1Char('/') + files.first(), &reason);
        QVERIFY2(kept, qPrintable(reason));
        QCOMPARE(kept->path, file);
        QCOMPARE(kept->caret, middle + 3);
        QVERIFY(kept->text == words.left(middle) + "\xe9t\xe9" + words.mid(middle));
    }

    // A tab closed while its snapshot is on its way leaves nothing to the tab
    // opened after it, whatever editor that gets: the late answers find no
    // document, and neither tab's text is written for the closed one.
    void closedTabLeavesNothingToTheNext()
    {
        const QByteArray words = QByteArray("words and more words\n").repeated(250000);
        const QString file =
            testsupport::writeFile(m_dir->filePath(QStringLiteral("big.txt")), words);
        workspace().AddEditorTab(file)->setSelText(QStringLiteral("unsaved "));
        store().startSnapshots();
        const documents::RecoverySlot& closing =
            workspace().document(workspace().activeIndex()).recovery;
        QVERIFY(closing.inFlight); // a big document waits for its memory first
        const QString closedFile = closing.file;
        m_dialogs.answers = {Answer::No};
        trigger("fileClose");
        trigger("fileNew");
        const documents::Document& next = workspace().document(workspace().activeIndex());
        QVERIFY(next.recovery.file != closedFile);

        // The closed tab's memory arrives, then whatever it would have started.
        for (int round = 0; round < 2; ++round) {
            store().waitForWrites();
            QCoreApplication::sendPostedEvents(&store(), QEvent::MetaCall);
        }
        QVERIFY(!next.recovery.inFlight);
        QVERIFY(!next.recovery.onDisk);
        QVERIFY(!next.recovery.dirty);
        QCOMPARE(snapshots(), QStringList());

        // The new tab is kept as any other.
        next.editor->setSelText(QStringLiteral("new"));
        store().snapshotNow();
        QCOMPARE(snapshots(), QStringList{QFileInfo(next.recovery.file).fileName()});
    }

    void startOffersWhatAnEndedProcessLeft()
    {
        const QString file = testsupport::writeFile(m_dir->filePath(QStringLiteral("wide.txt")),
                                                    QByteArray("\xff\xfe"
                                                               "a\0b\0",
                                                               6));
        RecoveryHeader wide;
        wide.path = file;
        wide.order = 1;
        wide.caret = 2;
        wide.written = QDateTime::currentDateTimeUtc();
        wide.stamp = platform::fileStamp(file);
        const platform::TextFormat utf16(platform::TextFormat::Encoding::Utf16LE, true,
                                         platform::TextFormat::LineBreak::CRLF);
        RecoveryHeader untitled = wide;
        untitled.path.clear();
        untitled.untitled = 4;
        untitled.order = 0;
        untitled.caret = 0;
        const QString ended = QStringLiteral("00000000000000aa");
        leave(ended, wide, "abc", utf16);
        leave(ended, untitled, "typed", {}, 2);
        // Damaged: cut short, and not a snapshot at all.
        const QString cut = leave(QStringLiteral("00000000000000bb"), wide, "abc", utf16);
        QFile f(cut);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() - 3));
        f.close();
        testsupport::writeFile(folder() + QStringLiteral("/00000000000000cc-1.snapshot"), "junk");
        // A running process's own: left alone.
        platform::NamedLock running(QStringLiteral("RECOVERY.00000000000000dd"));
        const QString alive = leave(QStringLiteral("00000000000000dd"), untitled, "typed");
        QCOMPARE(store().orphanedSnapshots().size(), 4);

        m_dialogs.answers = {Answer::Ok, Answer::Yes};
        store().offerRestore(m_dialogs, m_main.get());
        const QString aside = folder() + QStringLiteral("/unreadable");
        QCOMPARE(m_dialogs.texts().size(), 2);
        QCOMPARE(m_dialogs.texts().first(), documents::RecoveryOffer::unreadableNotice(2, aside));
        QVERIFY(m_dialogs.texts().last().startsWith(QStringLiteral(
            "Noteloom was not closed properly. Restore the unsaved text of 2 documents?\n\n")));
        QCOMPARE(snapshots(aside).size(), 2);
        QVERIFY(QFile::exists(alive));

        // In their tabs' order, in place of the start's empty tab.
        QCOMPARE(workspace().count(), 2);
        platform::RichEdit* restored = workspace().editors().at(0);
        QCOMPARE(workspace().caption(0), QStringLiteral("Untitled4"));
        QCOMPARE(restored->text(), QStringLiteral("typed"));
        QVERIFY(restored->isModified());
        restored = workspace().editors().at(1);
        QCOMPARE(workspace().activeEditor(), restored);
        QCOMPARE(workspace().fileNames().at(1), file);
        QCOMPARE(restored->text(), QStringLiteral("abc"));
        QCOMPARE(restored->selStart(), 2);
        QVERIFY(restored->isModified());
        QCOMPARE(restored->textFormat().encoding, platform::TextFormat::Encoding::Utf16LE);
        // Now this process's own (two), beside the running one's: the ended
        // process's files are gone.
        QCOMPARE(store().orphanedSnapshots(), QStringList());
        QCOMPARE(snapshots().size(), 3);

        // Save writes to the original file, in its encoding, asking first when
        // it changed since the snapshot's text was loaded.
        testsupport::writeFile(file, QByteArray("\xff\xfe"
                                                "x\0",
                                                4));
        m_dialogs.boxes.clear();
        m_dialogs.answers = {Answer::Yes};
        trigger("fileSave");
        QCOMPARE(m_dialogs.texts(), QStringList{documents::FileCommands::overwriteQuestion(file)});
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("\xff\xfe"
                                             "a\0b\0c\0",
                                             8));
        // Numbers of new documents go on above the restored ones.
        trigger("fileNew");
        QCOMPARE(workspace().caption(workspace().activeIndex()), QStringLiteral("Untitled5"));

        // Asked once: a start with nothing ended asks nothing.
        m_dialogs.boxes.clear();
        store().offerRestore(m_dialogs, m_main.get());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    // An untitled document comes back as the "Untitled<n>" the question names:
    // its own number unless a tab that stays holds it, and the start's empty
    // tab gives way; new documents are numbered above them all.
    void restoredUntitledKeepsItsNumber_data()
    {
        QTest::addColumn<QString>("startTab"); // what the start's tab holds
        QTest::addColumn<QList<int>>("left");  // one ended process each
        QTest::addColumn<QStringList>("tabs"); // afterwards
        QTest::addColumn<QString>("next");
        const auto names = [](std::initializer_list<const char*> list) {
            QStringList result;
            for (const char* name : list)
                result.append(QString::fromLatin1(name));
            return result;
        };
        QTest::newRow("its own number, in place of the empty tab")
            << "" << QList<int>{1} << names({"Untitled1"}) << "Untitled2";
        QTest::newRow("a higher number")
            << "" << QList<int>{5} << names({"Untitled5"}) << "Untitled6";
        QTest::newRow("the start's tab was typed into")
            << "typed" << QList<int>{1} << names({"Untitled1", "Untitled2"}) << "Untitled3";
        QTest::newRow("the start opened a file")
            << "file" << QList<int>{1} << names({"start.txt", "Untitled1"}) << "Untitled2";
        QTest::newRow("two ended processes with the same number")
            << "" << QList<int>{3, 3} << names({"Untitled3", "Untitled4"}) << "Untitled5";
    }

    void restoredUntitledKeepsItsNumber()
    {
        QFETCH(QString, startTab);
        QFETCH(QList<int>, left);
        QFETCH(QStringList, tabs);
        QFETCH(QString, next);
        if (startTab == QLatin1String("file")) {
            const QString file =
                testsupport::writeFile(m_dir->filePath(QStringLiteral("start.txt")), "x");
            stopMainWindow();
            m_main = std::make_unique<app::TfrmMain>(m_dialogs, *m_settings, QStringList{file});
        } else if (!startTab.isEmpty()) {
            workspace().activeEditor()->setSelText(startTab);
        }
        for (int i = 0; i < left.size(); ++i) {
            RecoveryHeader snapshot;
            snapshot.untitled = left.at(i);
            snapshot.written = QDateTime::currentDateTimeUtc();
            leave(QStringLiteral("00000000000000a%1").arg(i), snapshot,
                  QByteArray("kept " + QByteArray::number(i)));
        }

        m_dialogs.answers = {Answer::Yes};
        store().offerRestore(m_dialogs, m_main.get());
        QCOMPARE(m_dialogs.texts().size(), 1);
        const QStringList question = m_dialogs.texts().first().split(QLatin1Char('\n'));
        QCOMPARE(question.first(),
                 left.size() == 1
                     ? QStringLiteral("Noteloom was not closed properly. Restore the unsaved "
                                      "text of 1 document?")
                     : QStringLiteral("Noteloom was not closed properly. Restore the unsaved "
                                      "text of 2 documents?"));
        QCOMPARE(question.mid(2, left.size()), tabs.mid(tabs.size() - left.size()));
        QCOMPARE(question.last(), QStringLiteral("No discards the kept text for good."));
        QStringList captions;
        for (int i = 0; i < workspace().count(); ++i)
            captions.append(workspace().caption(i));
        QCOMPARE(captions, tabs);
        QCOMPARE(workspace().editors().last()->text(),
                 QStringLiteral("kept %1").arg(left.size() - 1));
        trigger("fileNew");
        QCOMPARE(workspace().caption(workspace().activeIndex()), next);
    }

    // No keeps the start's tab and deletes what was kept; one unreadable
    // snapshot is one document.
    void noDeletesTheKeptText()
    {
        RecoveryHeader snapshot;
        snapshot.untitled = 1;
        snapshot.written = QDateTime::currentDateTimeUtc();
        leave(QStringLiteral("00000000000000a0"), snapshot, "kept");
        testsupport::writeFile(folder() + QStringLiteral("/00000000000000a1-1.snapshot"), "junk");
        m_dialogs.answers = {Answer::Ok, Answer::No};
        store().offerRestore(m_dialogs, m_main.get());
        QCOMPARE(m_dialogs.texts().first(),
                 QStringLiteral("The unsaved text of 1 document could not be read back. It is "
                                "kept in %1/unreadable.")
                     .arg(folder()));
        QCOMPARE(workspace().count(), 1);
        QCOMPARE(workspace().caption(0), QStringLiteral("Untitled1"));
        QCOMPARE(workspace().activeEditor()->text(), QString());
        QCOMPARE(snapshots(), QStringList());
        QCOMPARE(store().orphanedSnapshots(), QStringList());
    }
};

NOTELOOM_TEST_MAIN(RecoveryStoreTest)
#include "tst_recoverystore.moc"
