// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "documents/RecentFiles.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

using documents::RecentFiles;

// Drives a RecentFiles list that is bound to a bare QMenu and to scripted dialogs, then checks its
// history against the captions that the menu shows.
class RecentFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // "$D/" stands for the folder of the test's files; names starting "e" exist.
    QString expand(QString text) const
    {
        // Replaces each "$D/" with the temporary folder and a slash, so "File1=$D/x" becomes
        // "File1=<folder>/x" and any key in front stays as written.
        return text.replace(QStringLiteral("$D/"), m_dir.path() + QLatin1Char('/'));
    }
    // Expands each entry in turn and keeps the order, so the expected and stored lists line up
    // entry for entry.
    QStringList expand(const QStringList& list) const
    {
        QStringList result;
        for (const QString& entry : list)
            result.append(expand(entry));
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Only e1, e2 and e3 are written, each with one byte; m1, m2, m3 and gone are never
        // created, and "folder" is a directory, so the obsolete row can tell existing files from
        // everything else.
        for (const char* name : {"e1", "e2", "e3"})
            testsupport::writeFile(m_dir.filePath(QString::fromLatin1(name)), "x");
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    }

    // Each operation: "add:<path>", "rebuild", "obsolete" or "all".
    void operations_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QStringList>("expected");
        // Builds a QStringList from UTF-8 literals; L({}) gives an empty list.
        const auto L = [](std::initializer_list<const char*> items) {
            QStringList list;
            for (const char* item : items)
                list.append(QString::fromUtf8(item));
            return list;
        };
        // Adding $D/A after $D/a and $D/b leaves two entries, with $D/A first, so an entry that
        // differs only in letter case is replaced and moves to the top.
        QTest::newRow("reopened file moves up, letter case of the latest")
            << L({}) << L({"add:$D/a", "add:$D/b", "add:$D/A"}) << L({"$D/A", "$D/b"});
        QStringList eleven;
        QStringList lastTen;
        // The list adds f1 to f11 in turn; the expected list runs from f11 down to f2, newest
        // first, ten entries, with f1 gone.
        for (int i = 1; i <= 11; ++i)
            eleven.append(QStringLiteral("add:$D/f%1").arg(i));
        for (int i = 11; i >= 2; --i)
            lastTen.append(QStringLiteral("$D/f%1").arg(i));
        QTest::newRow("an eleventh file drops the oldest") << L({}) << eleven << lastTen;
        // With no operations, fileHistory still returns the stored entries with their keys; the
        // empty "File2=" entry is dropped, and the key "Mine" is kept like any other.
        QTest::newRow("stored entries keep their key until the menu is rebuilt")
            << L({"File1=$D/x", "File2=", "Mine=$D/y"}) << L({}) << L({"File1=$D/x", "Mine=$D/y"});
        // Loading x and y, then adding x again and rebuilding, gives x twice.
        QTest::newRow("a command-line file already listed is listed twice")
            << L({"File1=$D/x", "File2=$D/y"}) << L({"add:$D/x", "rebuild"})
            << L({"$D/x", "$D/x", "$D/y"});
        QTest::newRow("a path with = stays whole")
            << L({}) << L({"add:$D/a=b.txt"}) << L({"$D/a=b.txt"});
        // A stored entry loses only the text up to its first '=', so "a=b.txt" survives whole.
        QTest::newRow("a stored path with = loses only its key")
            << L({"File1=$D/a=b.txt"}) << L({"add:$D/c=d.txt", "rebuild"})
            << L({"$D/c=d.txt", "$D/a=b.txt"});
        // Fifteen stored entries, then one add, leave the new path plus f1 to f9: the limit of ten
        // applies at the first add.
        QStringList fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen.append(QStringLiteral("File%1=$D/f%1").arg(i));
        QStringList afterOpening{QStringLiteral("$D/new")};
        for (int i = 1; i <= 9; ++i)
            afterOpening.append(QStringLiteral("$D/f%1").arg(i));
        QTest::newRow("fifteen stored keys until the first opening")
            << fifteen << L({"add:$D/new"}) << afterOpening;
        // m1, m2 and m3 are missing and "folder" is a directory, so after the removal only e1 and
        // e2 remain.
        QTest::newRow("remove obsolete, missing files in a row at the end")
            << L({"File1=$D/e1", "File2=$D/m1", "File3=$D/e2", "File4=$D/folder", "File5=$D/m2",
                  "File6=$D/m3"})
            << L({"rebuild", "obsolete"}) << L({"$D/e1", "$D/e2"});
        QTest::newRow("remove all") << L({"File1=$D/e1"}) << L({"rebuild", "all"}) << L({});
    }

    // Each row starts with a new menu and list, loads the stored entries, then applies the
    // operations in order; any other word is ignored.
    void operations()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, operations);
        QFETCH(QStringList, expected);
        QMenu menu;
        testsupport::ScriptedDialogs dialogs;
        RecentFiles recent(&menu, dialogs);
        recent.load(expand(stored));
        for (const QString& operation : operations) {
            if (operation.startsWith(QStringLiteral("add:")))
                recent.AddToFileHistory(expand(operation.mid(4)));
            else if (operation == QStringLiteral("rebuild"))
                recent.RebuildReopenMenu();
            else if (operation == QStringLiteral("obsolete"))
                recent.RemoveObsoleteClick();
            else if (operation == QStringLiteral("all"))
                recent.RemoveAllClick();
        }
        QCOMPARE(recent.fileHistory(), expand(expected));
        // Rows with no operations skip the menu check, since their history still holds keyed
        // entries.
        if (!operations.isEmpty()) {
            // The menu: one item per entry, a separator and the two commands.
            QStringList captions;
            for (QAction* action : menu.actions())
                captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            const QStringList commands = {QStringLiteral("-"), QStringLiteral("Remove Obsolete"),
                                          QStringLiteral("Remove All")};
            // For "remove all" the menu is left with only the separator and the two commands.
            QCOMPARE(captions, expand(expected) + commands);
        }
    }

    // gone is added before e3, so e3 is item 0 (newest first) and gone is item 1.
    void reopenOpensAnExistingFileAndReportsAVanishedOne()
    {
        QMenu menu;
        testsupport::ScriptedDialogs dialogs;
        RecentFiles recent(&menu, dialogs);
        QSignalSpy reopen(&recent, &RecentFiles::reopenRequested);
        recent.AddToFileHistory(expand(QStringLiteral("$D/gone")));
        recent.AddToFileHistory(expand(QStringLiteral("$D/e3")));
        menu.actions().at(0)->trigger();
        QCOMPARE(reopen.size(), 1);
        QCOMPARE(reopen.first().first().toString(), expand(QStringLiteral("$D/e3")));
        QVERIFY(dialogs.boxes.isEmpty());

        // The vanished file raises one message box and no reopen signal.
        menu.actions().at(1)->trigger();
        QCOMPARE(reopen.size(), 1);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(
            dialogs.boxes.first().text,
            expand(QStringLiteral("File $D/gone no longer exists.  Use 'Remove Obsolete' to get "
                                  "rid of old files.")));
        QCOMPARE(dialogs.boxes.first().caption, QStringLiteral("File Does Not Exist"));
        QCOMPARE(dialogs.boxes.first().icon, platform::Dialogs::Icon::None);
        // Reopening a vanished file keeps it in the history; only Remove Obsolete drops it.
        QCOMPARE(recent.fileHistory().size(), 2);
    }
};

NOTELOOM_TEST_MAIN(RecentFilesTest)
#include "tst_recentfiles.moc"
