// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "documents/Workspace.h"
#include "platform/PlatformError.h"
#include "platform/RichEdit.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

using documents::Workspace;

// Each test builds a Workspace over a new QTabWidget, with editor defaults taken from a lambda,
// and checkInvariant confirms that the editors, file names and tabs stay aligned index by index.
class WorkspaceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTabWidget* m_tabs = nullptr;
    Workspace* m_workspace = nullptr;
    // Read by the defaults lambda when it is called, so a test can change word wrap before it adds
    // a tab.
    bool m_wordWrap = true;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        return testsupport::writeFile(m_dir.filePath(name), bytes);
    }

    // Returns the tab widget's raw texts, where '&' shows doubled (see namesShowAsTheyAre), unlike
    // Workspace::caption.
    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < m_tabs->count(); ++i)
            result.append(m_tabs->tabText(i));
        return result;
    }

    void checkInvariant() const
    {
        QCOMPARE(m_workspace->editors().size(), m_tabs->count());
        QCOMPARE(m_workspace->fileNames().size(), m_tabs->count());
        for (int i = 0; i < m_tabs->count(); ++i)
            QCOMPARE(m_tabs->widget(i), m_workspace->editors().at(i));
    }

private Q_SLOTS:
    void init()
    {
        // Reset here, because fileTabTakesTheFileNameAndDefaults sets it to false.
        m_wordWrap = true;
        m_tabs = new QTabWidget;
        m_workspace = new Workspace(
            m_tabs,
            [this] {
                // Monospace at 11 points, blue text, the current wrap setting and a yellow
                // background; the test for file tabs checks each of these on a new editor.
                return documents::EditorDefaults{QFont(QStringLiteral("Monospace"), 11), Qt::blue,
                                                 m_wordWrap, Qt::yellow, nullptr};
            },
            m_tabs);
        // The widget is shown so that activateWindow and setFocus in the focus tests can take
        // effect.
        m_tabs->resize(400, 300);
        m_tabs->show();
    }

    void cleanup() { delete m_tabs; }

    // Removing Untitled2 and adding again gives Untitled3: untitledCount counts the numbers handed
    // out, which is 3 here, not the two tabs still open.
    void untitledNumbersAreNeverReused()
    {
        m_workspace->AddEditorTab(QString());
        m_workspace->AddEditorTab(QString());
        m_workspace->RemoveActiveTab();
        m_workspace->AddEditorTab(QString());
        QCOMPARE(captions(),
                 QStringList({QStringLiteral("Untitled1"), QStringLiteral("Untitled3")}));
        QCOMPARE(m_workspace->untitledCount(), 3);
        QCOMPARE(m_workspace->fileNames(), QStringList({QString(), QString()}));
        checkInvariant();
    }

    // A file name is shown as it is: "&" is no mnemonic and markup is text.
    void namesShowAsTheyAre()
    {
        const QString path = writeFile(QStringLiteral("a&b <i>x.txt"), "x");
        m_workspace->AddEditorTab(path);
        // The tab text doubles '&' so that QTabWidget shows it literally instead of as a mnemonic,
        // while caption returns the plain name.
        QCOMPARE(m_tabs->tabText(0), QStringLiteral("a&&b <i>x.txt"));
        QCOMPARE(m_workspace->caption(0), QStringLiteral("a&b <i>x.txt"));
        // Renaming a tab derives its text again with the same escaping.
        m_workspace->setFileName(0, m_dir.filePath(QStringLiteral("c&d.txt")));
        QCOMPARE(m_tabs->tabText(0), QStringLiteral("c&&d.txt"));
        QCOMPARE(m_workspace->caption(0), QStringLiteral("c&d.txt"));
    }

    void fileTabTakesTheFileNameAndDefaults()
    {
        const QString path = writeFile(QStringLiteral("notes.txt"), "one\ntwo\n");
        QSignalSpy opened(m_workspace, &Workspace::fileOpened);
        QSignalSpy proposed(m_workspace, &Workspace::saveDialogFileNameChanged);
        // Set before the tab is added, which shows the defaults are read when the tab is created.
        m_wordWrap = false;
        platform::RichEdit* editor = m_workspace->AddEditorTab(path);

        QCOMPARE(captions(), QStringList(QStringLiteral("notes.txt")));
        QCOMPARE(m_workspace->fileNames(), QStringList(path));
        QCOMPARE(m_workspace->untitledCount(), 0);
        QCOMPARE(m_workspace->activeEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("one\ntwo\n"));
        QVERIFY(!editor->isModified());
        QVERIFY(!editor->wordWrap());
        QCOMPARE(editor->textColor(), QColor(Qt::blue));
        QCOMPARE(editor->backgroundColor(), QColor(Qt::yellow));
        QCOMPARE(editor->editorFont().pointSize(), 11);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(proposed.last().at(0).toString(), path);

        // The first keystroke marks it modified.
        editor->setFocus();
        // The key goes to the focus proxy, the widget that takes the typing.
        QTest::keyClick(editor->focusProxy(), Qt::Key_X);
        QVERIFY(editor->isModified());

        // The same file can be open twice.
        m_workspace->AddEditorTab(path);
        QCOMPARE(m_tabs->count(), 2);
        checkInvariant();
    }

    void failedReadLeavesNoTab_data()
    {
        QTest::addColumn<QString>("path");
        // Both a missing path and a directory make AddEditorTab throw PlatformError; the existing
        // tab stays, untitledCount stays 1 and fileOpened is not emitted.
        QTest::newRow("missing") << QStringLiteral("/nonexistent/dir/file.txt");
        QTest::newRow("folder") << QDir::tempPath();
    }

    void failedReadLeavesNoTab()
    {
        QFETCH(QString, path);
        m_workspace->AddEditorTab(QString());
        QSignalSpy opened(m_workspace, &Workspace::fileOpened);
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError, m_workspace->AddEditorTab(path));
        QCOMPARE(m_tabs->count(), 1);
        QCOMPARE(m_workspace->untitledCount(), 1);
        QCOMPARE(opened.size(), 0);
        checkInvariant();
    }

    // Closing the active tab makes the page two places on active, cyclically.
    void removeActiveTab_data()
    {
        // Tabs are Untitled1 to Untitled<n>, named A, B, and so on; with A B C D, closing B (index
        // 1) activates index 3, D, and closing D (index 3) wraps to index 1, B.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QString>("active");
        QTest::newRow("A B C D, close B: D") << 4 << 1 << QStringLiteral("Untitled4");
        QTest::newRow("A B C D, close D: B") << 4 << 3 << QStringLiteral("Untitled2");
        QTest::newRow("A B C, close C: B") << 3 << 2 << QStringLiteral("Untitled2");
        QTest::newRow("A B C, close A: C") << 3 << 0 << QStringLiteral("Untitled3");
        QTest::newRow("A B, close A: B") << 2 << 0 << QStringLiteral("Untitled2");
        QTest::newRow("A, close A: a fresh tab") << 1 << 0 << QStringLiteral("Untitled2");
    }

    void removeActiveTab()
    {
        QFETCH(int, tabs);
        QFETCH(int, closed);
        QFETCH(QString, active);
        for (int i = 0; i < tabs; ++i)
            m_workspace->AddEditorTab(QString());
        m_tabs->setCurrentIndex(closed);
        m_workspace->RemoveActiveTab();
        QCOMPARE(m_tabs->tabText(m_workspace->activeIndex()), active);
        // Closing the only tab adds a fresh one, so the count never drops below 1.
        QCOMPARE(m_tabs->count(), std::max(1, tabs - 1));
        QVERIFY(!m_workspace->activeEditor()->isModified());
        checkInvariant();
    }

    // Both tabs start modified; the first time any editor gets focus, that editor's flag is
    // cleared and firstEnterDone turns true, while the next editor to get focus keeps its flag.
    void firstFocusClearsTheModifiedFlagOnce()
    {
        platform::RichEdit* first = m_workspace->AddEditorTab(QString());
        platform::RichEdit* second = m_workspace->AddEditorTab(QString());
        second->setModified(true);
        first->setModified(true);
        m_tabs->activateWindow();
        second->setFocus();
        // QTRY_VERIFY lets the event loop deliver the focus events before the check.
        QTRY_VERIFY(m_workspace->firstEnterDone());
        QVERIFY(!second->isModified());
        m_tabs->setCurrentIndex(0);
        first->setFocus();
        QTRY_VERIFY(first->focusProxy()->hasFocus());
        QVERIFY(first->isModified());
    }

    // Restored unsaved text stays modified when its tab is first entered.
    void aRestoredDocumentKeepsItsModifiedFlag()
    {
        // A tab from AddRecoveredTab starts modified, and its first focus does not clear that
        // flag.
        platform::RichEdit* restored = m_workspace->AddRecoveredTab(QString(), "unsaved words");
        QVERIFY(restored->isModified());
        m_tabs->activateWindow();
        restored->setFocus();
        QTRY_VERIFY(restored->focusProxy()->hasFocus());
        QVERIFY(restored->isModified());
        QCOMPARE(restored->text(), QStringLiteral("unsaved words"));
    }

    // Only an empty, unmodified, untitled tab gives way, and never the last one.
    void onlyABlankTabGivesWay_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("removed");
        QTest::newRow("empty and unmodified") << "" << true;
        QTest::newRow("typed into") << "typed" << false;
        QTest::newRow("emptied again, still modified") << "emptied" << false;
        QTest::newRow("a file, empty") << "file" << false;
        QTest::newRow("the only tab") << "only" << false;
    }

    // removeBlankTab(0) reports whether tab 0 went: a tab that was typed into and emptied is still
    // modified, and an empty file tab has a name, so neither is removed.
    void onlyABlankTabGivesWay()
    {
        QFETCH(QString, first);
        QFETCH(bool, removed);
        platform::RichEdit* editor = m_workspace->AddEditorTab(
            first == QLatin1String("file") ? writeFile(QStringLiteral("empty.txt"), "")
                                           : QString());
        if (first == QLatin1String("typed") || first == QLatin1String("emptied"))
            editor->setSelText(QStringLiteral("typed"));
        if (first == QLatin1String("emptied")) {
            editor->select(0, editor->textLength());
            editor->setSelText(QString());
        }
        // The recovered tab with number 3 makes a second tab; the "only" row leaves tab 0 alone,
        // and it stays.
        if (first != QLatin1String("only"))
            m_workspace->AddRecoveredTab(QString(), "kept", 3);
        QCOMPARE(m_workspace->removeBlankTab(0), removed);
        checkInvariant();
        QCOMPARE(m_workspace->count(), first == QLatin1String("only") || removed ? 1 : 2);
        // The restored tab takes the number given, and new ones go on above it.
        if (first != QLatin1String("only")) {
            // The recovered tab is named after the number given, and the next untitled tab counts
            // on from it, 3 then 4.
            QCOMPARE(captions().last(), QStringLiteral("Untitled3"));
            m_workspace->AddEditorTab(QString());
            QCOMPARE(captions().last(), QStringLiteral("Untitled4"));
        }
    }

    // Typing made before the first entering (a test drives keys, a hand-off
    // opens meanwhile) is not thrown out of the modified flag.
    void typingBeforeTheFirstEnteringStaysModified()
    {
        platform::RichEdit* editor = m_workspace->AddEditorTab(QString());
        // Keys sent before the workspace's first focus mark the editor modified, and the first
        // focus then leaves that flag set.
        QTest::keyClicks(editor->focusProxy(), QStringLiteral("typed"));
        QVERIFY(editor->isModified());
        m_tabs->activateWindow();
        editor->setFocus();
        QTRY_VERIFY(m_workspace->firstEnterDone());
        QVERIFY(editor->isModified());
    }
};

NOTELOOM_TEST_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
