// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowTest.h"
#include "TestMain.h"

#include "app/mainform2.h"
#include "documents/FileCommands.h"
#include "documents/RecentFiles.h"
#include "documents/Workspace.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "settings/Settings.h"

#include <QAction>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

using Answer = platform::Dialogs::Answer;
namespace keys = settings;

// File commands and Exit through the real main window and the scripted dialogs.
class FileCommandsTest : public testsupport::MainWindowTest
{
    Q_OBJECT

    QString tabText(int index) { return workspace().caption(index); }
    // Builds a path inside the test's own temporary folder, so every file these tests write, open
    // or save stays in one place that is created for the test case.
    QString path(const QString& name) { return m_dir->filePath(name); }
    // Replaces the active editor's selection with the text, which marks the document modified. It
    // returns that editor so a test can still check it after later commands have switched tabs.
    platform::RichEdit* typeInto(const QString& text)
    {
        platform::RichEdit* editor = workspace().activeEditor();
        editor->setSelText(text);
        return editor;
    }

private Q_SLOTS:
    // The title is fixed here because error boxes use it as their caption, and the tests compare
    // captions with this exact string.
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    // Each test function gets a fresh main window, so tabs, scripted answers and recorded dialogs
    // from one test never reach the next.
    void init() { startMainWindow(); }

    void cleanup() { stopMainWindow(); }

    void openTakesTheChosenFile()
    {
        // No file name is scripted yet, so the dialog returns nothing and Open gives up. Only the
        // single starting tab remains.
        trigger("fileOpen"); // cancelled
        QCOMPARE(workspace().count(), 1);
        testsupport::writeFile(path(QStringLiteral("a.log")), "log");
        // Each file dialog consumes the next scripted name in order. This one is the file just
        // written.
        m_dialogs.fileNames.append(path(QStringLiteral("a.log")));
        trigger("fileOpen");
        QCOMPARE(workspace().count(), 2);
        QCOMPARE(tabText(1), QStringLiteral("a.log"));
        QCOMPARE(m_main->recentFiles().fileHistory().first(), path(QStringLiteral("a.log")));
        // Opening also makes the file's folder the current directory. Both sides are compared as
        // canonical paths, so a temporary folder reached through a symbolic link still matches.
        QCOMPARE(QDir::currentPath(), QFileInfo(m_dir->path()).canonicalFilePath());
        const auto& dialog = m_dialogs.fileDialogs.last();
        // Open shows its dialog with filter index 7 and no proposed name. Save As, in the next
        // test, uses index 1 instead.
        QCOMPARE(dialog.filterIndex, 7);
        QCOMPARE(dialog.fileName, QString());
        QCOMPARE(dialog.defaultExtension, QStringLiteral("txt"));
        QCOMPARE(dialog.filter, documents::FileCommands::Filter);
        QVERIFY(dialog.readOnlyBox);
        // The stored "C:Windows" does not exist here: the home folder instead.
        QCOMPARE(dialog.initialDirectory, QDir::homePath());
        // Only the dialog falls back to the home folder. The stored initial directory keeps its
        // value unchanged.
        QCOMPARE(m_main->fileCommands().initialDirectory(), QStringLiteral("C:Windows"));
    }

    // An untitled tab has no file name, so Save turns into Save As. No name is scripted, so it is
    // cancelled: one dialog is recorded, and the caption and the modified flag stay as they were.
    void saveOnUntitledIsSaveAs()
    {
        typeInto(QStringLiteral("text"));
        trigger("fileSave"); // Save As, cancelled
        QCOMPARE(m_dialogs.fileDialogs.size(), 1);
        QCOMPARE(m_dialogs.fileDialogs.first().title, QStringLiteral("Save As"));
        QCOMPARE(m_dialogs.fileDialogs.first().filterIndex, 1);
        QCOMPARE(tabText(0), QStringLiteral("Untitled1"));
        QVERIFY(workspace().activeEditor()->isModified());
    }

    void saveAsOntoAnExistingFile()
    {
        // writeFile returns the full path it wrote, and that path becomes the existing file that
        // Save As is pointed at.
        const QString target = testsupport::writeFile(path(QStringLiteral("old.txt")), "old");
        platform::RichEdit* editor = typeInto(QStringLiteral("new"));
        const QString question =
            QStringLiteral("File ") + target +
            QStringLiteral(" already exists.  Would you like to overwrite this file?");

        // No shows the dialog again; Cancel ends without saving.
        m_dialogs.fileNames = {target, target};
        // Answers are consumed one per question. No reopens the file dialog, which takes the
        // second scripted name and asks again. Cancel then ends Save As, so the target keeps "old"
        // and the editor stays modified.
        m_dialogs.answers = {Answer::No, Answer::Cancel};
        trigger("fileSaveAs");
        QCOMPARE(m_dialogs.fileDialogs.size(), 2);
        // texts() gathers the text of every box shown so far. Here that is two identical replace
        // questions.
        QCOMPARE(m_dialogs.texts(), QStringList({question, question}));
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Replace Existing File?"));
        QCOMPARE(m_dialogs.boxes.first().buttons, platform::Dialogs::Buttons::YesNoCancel);
        QCOMPARE(contents(target), QByteArray("old"));
        QVERIFY(editor->isModified());

        // Yes overwrites; the dialog proposes the name chosen last.
        m_dialogs.fileNames = {target};
        m_dialogs.answers = {Answer::Yes};
        trigger("fileSaveAs");
        // On the third showing the file dialog proposes the name chosen last, which is the target
        // itself.
        QCOMPARE(m_dialogs.fileDialogs.last().fileName, target);
        QCOMPARE(contents(target), QByteArray("new"));
        QVERIFY(!editor->isModified());
        QCOMPARE(tabText(0), QStringLiteral("old.txt"));
        // After the save the tab takes the file's name and the workspace stores its full path. The
        // path also goes to the top of the recent files.
        QCOMPARE(workspace().fileNames().first(), target);
        QCOMPARE(m_main->recentFiles().fileHistory().first(), target);

        // Save writes to the same file and leaves the recent files alone.
        m_main->recentFiles().AddToFileHistory(path(QStringLiteral("other.txt")));
        typeInto(QStringLiteral("+"));
        trigger("fileSave");
        // Save appends to the same file and writes the whole text, "new+". other.txt stays first
        // in the history.
        QCOMPARE(contents(target), QByteArray("new+"));
        QCOMPARE(m_main->recentFiles().fileHistory().first(), path(QStringLiteral("other.txt")));
    }

    void failedSavesLeaveEverythingAsItWas()
    {
        // A regular file named "blocker" sits where the save path below expects a folder, so that
        // save cannot create its file.
        const QString blocker = testsupport::writeFile(path(QStringLiteral("blocker")), "x");
        platform::RichEdit* editor = typeInto(QStringLiteral("keep me"));
        m_dialogs.fileNames = {blocker + QStringLiteral("/in-a-file.txt")};
        trigger("fileSaveAs");
        // The failure shows exactly one box: an error with the application title as its caption.
        // No replace question is asked, because the target does not exist.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Noteloom v2.01"));
        QCOMPARE(m_dialogs.boxes.first().icon, platform::Dialogs::Icon::Error);
        QVERIFY(editor->isModified());
        QCOMPARE(tabText(0), QStringLiteral("Untitled1"));
        // The tab stays untitled: its stored file name is still empty and nothing enters the
        // recent files.
        QCOMPARE(workspace().fileNames().first(), QString());
        QVERIFY(m_main->recentFiles().fileHistory().isEmpty());

        // Save onto a file whose folder has gone: reported, still modified.
        QDir(m_dir->path()).mkdir(QStringLiteral("gone"));
        // The file already exists, so Save As asks whether to replace it. The scripted Yes lets
        // the save succeed and clears the modified flag.
        const QString inGone = testsupport::writeFile(path(QStringLiteral("gone/f.txt")), "f");
        m_dialogs.fileNames = {inGone};
        m_dialogs.answers = {Answer::Yes};
        trigger("fileSaveAs");
        QVERIFY(!editor->isModified());
        // Removing the folder afterwards makes the next plain Save onto the same path fail.
        QDir(path(QStringLiteral("gone"))).removeRecursively();
        typeInto(QStringLiteral("!"));
        trigger("fileSave");
        // Three boxes in all: the first error, the replace question, and the error from this
        // failed Save. The editor stays modified.
        QCOMPARE(m_dialogs.boxes.size(), 3);
        QVERIFY(editor->isModified());
    }

    // Close asks only about a modified tab; Yes saves first.
    void close_data()
    {
        // An answer of -1 scripts no answer. An empty saveAs scripts no file name. The boxes
        // column counts every box shown, error boxes included.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("boxes");
        QTest::newRow("not modified: no question") << false << -1 << QString() << true << 0;
        QTest::newRow("No") << true << int(Answer::No) << QString() << true << 1;
        QTest::newRow("Cancel") << true << int(Answer::Cancel) << QString() << false << 1;
        QTest::newRow("Yes, Save As cancelled: the tab and its text stay")
            << true << int(Answer::Yes) << QString() << false << 1;
        QTest::newRow("Yes, saved")
            << true << int(Answer::Yes) << QStringLiteral("saved.txt") << true << 1;
        // The folder does not exist, so the save after Yes fails. Its error box comes on top of
        // the question, making two, and the tab is kept.
        QTest::newRow("Yes, save failed: the tab stays")
            << true << int(Answer::Yes) << QStringLiteral("missing-folder/x.txt") << false << 2;
    }

    void close()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, closed);
        QFETCH(int, boxes);
        // fileNew adds a second tab to close. A closed tab therefore leaves one tab and a kept tab
        // leaves two.
        trigger("fileNew");
        if (modified)
            typeInto(QStringLiteral("text"));
        if (answer >= 0)
            m_dialogs.answers.append(Answer(answer));
        if (!saveAs.isEmpty())
            m_dialogs.fileNames.append(path(saveAs));
        trigger("fileClose");
        QCOMPARE(workspace().count(), closed ? 1 : 2);
        QCOMPARE(m_dialogs.boxes.size(), boxes);
        // When the tab is modified, the first box is always the save question, whatever answer
        // follows it.
        if (modified)
            QCOMPARE(
                m_dialogs.boxes.first().text,
                QStringLiteral("The current file has changed.  Would you like to save changes?"));
        if (saveAs == QStringLiteral("saved.txt"))
            QCOMPARE(contents(path(saveAs)), QByteArray("text"));
    }

    void exitAsksAboutEveryModifiedTab()
    {
        // The tabs are an untitled one holding "one", the named file holding "two", and a new
        // untitled tab holding "three".
        const QString named = testsupport::writeFile(path(QStringLiteral("named.txt")), "n");
        typeInto(QStringLiteral("one"));
        workspace().AddEditorTab(named);
        typeInto(QStringLiteral("two"));
        trigger("fileNew");
        typeInto(QStringLiteral("three"));

        // The first question names no file, because an untitled name is empty, which leaves two
        // spaces in the text. Cancel on the named file's question stops Exit with that tab active
        // and all three tabs open.
        m_dialogs.answers = {Answer::No, Answer::Cancel};
        QVERIFY(!m_main->fileExitClick());
        QCOMPARE(m_dialogs.texts(),
                 QStringList(
                     {QStringLiteral("File  has been modified.  Would you like to save changes?"),
                      QStringLiteral("File ") + named +
                          QStringLiteral(" has been modified.  Would you like to save changes?")}));
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("File Has Changed"));
        QCOMPARE(workspace().activeIndex(), 1);
        // A cancelled Exit writes no settings. The font size reads back as 10, and the file has no
        // [Font] section.
        QCOMPARE(m_settings->read(keys::FontSize), 10);
        QVERIFY(!contents(m_settings->fileName()).contains("[Font]"));
        QCOMPARE(workspace().count(), 3);

        // Yes, then a cancelled Save As, ends Exit at once with nothing written.
        m_dialogs.answers = {Answer::Yes};
        QVERIFY(!m_main->fileExitClick());
        QCOMPARE(m_dialogs.boxes.size(), 3);
        QCOMPARE(workspace().count(), 3);
        QCOMPARE(workspace().activeEditor()->text(), QStringLiteral("one"));
        QVERIFY(!contents(m_settings->fileName()).contains("[Font]"));
    }

    // The end of the desktop session: a Cancel refuses it, and so does a session
    // manager that lets nobody ask while work is unsaved; nothing ends the
    // program from inside the request.
    void sessionEndRespectsTheAnswers()
    {
        typeInto(QStringLiteral("unsaved"));
        // The argument tells the handler whether the session manager lets the program ask the user
        // anything. This lambda allows it.
        const auto allowed = [] { return true; };
        m_dialogs.answers = {Answer::Cancel};
        QVERIFY(!m_main->WMQueryEndSession(allowed));
        QCOMPARE(m_dialogs.boxes.size(), 1);

        // When asking is not allowed, no box is shown and the end of the session is refused,
        // because text is still unsaved.
        QVERIFY(!m_main->WMQueryEndSession([] { return false; }));
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(workspace().activeEditor()->text(), QStringLiteral("unsaved"));

        m_dialogs.answers = {Answer::No};
        // No lets the session end and the settings are written, [Font] included. The tab and the
        // enabled window remain, because the request itself closes nothing.
        QVERIFY(m_main->WMQueryEndSession(allowed));
        QVERIFY(contents(m_settings->fileName()).contains("[Font]"));
        QCOMPARE(workspace().count(), 1);
        QVERIFY(m_main->isEnabled());
    }

    void exitWritesEverySettingAndARestartReadsThem()
    {
        const QString opened = testsupport::writeFile(path(QStringLiteral("seen.txt")), "s");
        workspace().AddEditorTab(opened);
        workspace().editors().first()->setWordWrap(false);
        // The single opened file is unmodified, so Exit asks nothing. It closes every editor and
        // writes the settings file.
        QVERIFY(m_main->fileExitClick());
        QVERIFY(workspace().editors().isEmpty());

        const QByteArray ini = contents(m_settings->fileName());
        // Each entry must appear verbatim. "File10=\n" checks that the tenth history slot is
        // written even when it is empty.
        for (const char* line :
             {"Font=0", "Background=-2147483643", "Current=", "File1=", "File10=\n",
              "IsMaximized=0", "Left=200", "Top=120", "Width=670", "Height=500", "Name=Courier New",
              "Size=10", "Bold=0", "Italic=0", "WordWrap=0", "Toolbar=1"})
            QVERIFY2(ini.contains(line), line);

        testsupport::ScriptedDialogs dialogs;
        // A second window built over the same settings stands in for a restart. It must read back
        // the history, the word wrap and the position.
        app::TfrmMain restarted(dialogs, *m_settings, {});
        QCOMPARE(restarted.recentFiles().fileHistory(), QStringList(opened));
        QVERIFY(!restarted.workspace().activeEditor()->wordWrap());
        QCOMPARE(restarted.pos(), QPoint(200, 120));
    }

    // A name with a line break cannot be stored: Exit still ends, leaving such
    // a recent file out and the folder empty; the file itself opens and saves.
    void namesWithLineBreaksNeverStopExit()
    {
        // The folder's name and the file's name both contain a line break, which the settings file
        // cannot store.
        const QString folder = path(QStringLiteral("two\nlines"));
        QVERIFY(QDir().mkpath(folder));
        const QString odd = testsupport::writeFile(folder + QStringLiteral("/odd\nname.txt"), "x");
        const QString plain = testsupport::writeFile(path(QStringLiteral("plain.txt")), "p");
        workspace().AddEditorTab(plain);
        workspace().AddEditorTab(odd);
        typeInto(QStringLiteral("y"));
        trigger("fileSave");
        // The typed "y" goes in front of the file's "x", so both Save and the read-back work with
        // the odd name.
        QCOMPARE(contents(odd), QByteArray("yx"));
        const QString started = QDir::currentPath();
        // The odd folder is made current so that Exit tries to store it. The original folder is
        // restored before the checks, so a failing check cannot leave the process somewhere else.
        QDir::setCurrent(folder);
        const bool exited = m_main->fileExitClick();
        QDir::setCurrent(started);
        QVERIFY(exited);
        QVERIFY(m_dialogs.boxes.isEmpty());
        // The current directory cannot be stored, so it is written empty and Exit shows no box.
        QCOMPARE(m_settings->read(keys::CurrentDirectory), QString());
        // The plain file keeps the first history slot and the odd name is left out, so the second
        // slot is empty.
        QCOMPARE(m_settings->readSectionValues(keys::FileHistorySection).value(0),
                 QStringLiteral("File1=") + plain);
        QCOMPARE(m_settings->readSectionValues(keys::FileHistorySection).value(1),
                 QStringLiteral("File2="));
    }

    // A save that would change the file's encoding asks first; Cancel leaves the
    // file alone, Save as UTF-8 converts, and the question is not asked again.
    void convertingSaveAsks()
    {
        const QByteArray cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2\n\xec\xe8\xf0\n"; // Привет / мир
        const QString file = testsupport::writeFile(path(QStringLiteral("ru.txt")), cp1251);
        m_dialogs.fileNames = {file};
        // The Open dialog's scripted encoding decides how the bytes are read. Saving later has to
        // write them back in that same encoding.
        m_dialogs.encodings = {QStringLiteral("WINDOWS-1251")};
        trigger("fileOpen");
        platform::RichEdit* editor = workspace().activeEditor();
        editor->setSelStart(editor->text().indexOf(u'\u043c')); // on line 2
        // Two characters are inserted. The box names only the first one that the file's encoding
        // cannot hold.
        typeInto(QStringLiteral("\u2603\u20ac"));
        // No choice is scripted, so the question counts as cancelled. The file keeps its original
        // bytes and the editor stays modified.
        trigger("fileSave"); // Cancel
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Save as UTF-8?"));
        QCOMPARE(m_dialogs.boxes.first().text,
                 QStringLiteral("The file's encoding, WINDOWS-1251, cannot hold every character "
                                "of the text: \u201C\u2603\u201D (U+2603), first on line 2.\n\n"
                                "Save the file as UTF-8? Its text stays the same, but every "
                                "character outside ASCII is written with other bytes."));
        QCOMPARE(m_dialogs.choiceButtons.first(),
                 QStringList({QStringLiteral("Save as UTF-8"), QStringLiteral("Cancel")}));
        QCOMPARE(contents(file), cp1251);
        QVERIFY(editor->isModified());

        // Choice 0 is the first button, "Save as UTF-8". The whole text is written in UTF-8 and
        // the document's encoding switches to it.
        m_dialogs.choices = {0};
        trigger("fileSave");
        QCOMPARE(contents(file), QStringLiteral("Привет\n\u2603\u20acмир\n").toUtf8());
        QVERIFY(!editor->isModified());
        QCOMPARE(editor->textFormat().encoding, platform::TextFormat::Encoding::Utf8);
        typeInto(QStringLiteral("\u2603"));
        trigger("fileSave");
        // The document is now UTF-8, so the later Save with a new non-ASCII character asks
        // nothing. The count stays at two boxes.
        QCOMPARE(m_dialogs.boxes.size(), 2);
    }

    // Saving over a formatted document writes plain text: asked once, with a way
    // to save it elsewhere.
    void savingOverRichTextAsks()
    {
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b bold \\b0 text}";
        const QString file = testsupport::writeFile(path(QStringLiteral("doc.rtf")), rtf);
        workspace().AddEditorTab(file);
        typeInto(QStringLiteral("+"));
        // No choice is scripted, so the question counts as cancelled and the formatted file keeps
        // its bytes.
        trigger("fileSave"); // Cancel
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Save Over Formatted Document?"));
        QCOMPARE(m_dialogs.choiceButtons.first(),
                 QStringList({QStringLiteral("Save as plain text"), QStringLiteral("Save As..."),
                              QStringLiteral("Cancel")}));
        QCOMPARE(contents(file), rtf);

        // The second button opens Save As. Its dialog is cancelled for lack of a name, so the file
        // is still untouched.
        m_dialogs.choices = {1}; // Save As..., then cancelled
        trigger("fileSave");
        QCOMPARE(m_dialogs.fileDialogs.size(), 1);
        QCOMPARE(m_dialogs.fileDialogs.first().title, QStringLiteral("Save As"));
        QCOMPARE(contents(file), rtf);

        m_dialogs.choices = {0};
        trigger("fileSave");
        // The file now holds plain text: the inserted "+" followed by the document's visible text,
        // with no formatting.
        QCOMPARE(contents(file), QByteArray("+bold text"));
        typeInto(QStringLiteral("-"));
        trigger("fileSave");
        // The next Save asks nothing. The three boxes are the three earlier questions, and the
        // file simply gains the "-".
        QCOMPARE(m_dialogs.boxes.size(), 3);
        QCOMPARE(contents(file), QByteArray("+-bold text"));
    }

    // Open offers Automatic and reads an open, unmodified file again in the
    // encoding chosen; Save As offers the document's own and writes the one chosen.
    void encodingChoices()
    {
        const QByteArray bytes = "\xf0\xd2\xc9\xd7\xc5\xd4\n"; // Привет in KOI8-R
        const QString file = testsupport::writeFile(path(QStringLiteral("k.txt")), bytes);
        m_dialogs.fileNames = {file, file};
        m_dialogs.encodings = {QStringLiteral("Windows-1252"), QStringLiteral("KOI8-R")};
        // The first reading uses Windows-1252, where each byte becomes one character, as the next
        // comparison shows.
        trigger("fileOpen");
        QCOMPARE(m_dialogs.fileDialogs.first().encoding, QStringLiteral("Automatic"));
        QCOMPARE(m_dialogs.fileDialogs.first().encodings.first(), QStringLiteral("Automatic"));
        QVERIFY(m_dialogs.fileDialogs.first().encodings.contains(QStringLiteral("KOI8-R")));
        QCOMPARE(workspace().count(), 2);
        platform::RichEdit* editor = workspace().activeEditor();
        QCOMPARE(editor->text(), QStringLiteral("\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4\n"));
        // The same file opened again with another encoding reuses its unmodified tab. The tab is
        // read again rather than given a second one.
        trigger("fileOpen");
        QCOMPARE(workspace().count(), 2);
        QCOMPARE(workspace().activeEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("Привет\n"));
        QVERIFY(!editor->isModified());

        // Modified, it keeps its changes: the new reading gets a tab of its own.
        typeInto(QStringLiteral("!"));
        m_dialogs.fileNames = {file};
        m_dialogs.encodings = {QStringLiteral("KOI8-R")};
        // This time the tab holds changes, so the new reading opens a third tab and the old tab
        // keeps "!".
        trigger("fileOpen");
        QCOMPARE(workspace().count(), 3);
        QCOMPARE(editor->text(), QStringLiteral("!Привет\n"));

        const QString copy = path(QStringLiteral("copy.txt"));
        m_dialogs.fileNames = {copy};
        m_dialogs.encodings = {QStringLiteral("UTF-16 BE with BOM")};
        // Save As proposes the active document's own encoding, KOI8-R, and offers the full list,
        // yet it writes the encoding chosen in the dialog.
        trigger("fileSaveAs");
        QCOMPARE(m_dialogs.fileDialogs.last().encoding, QStringLiteral("KOI8-R"));
        QVERIFY(m_dialogs.fileDialogs.last().encodings.contains(QStringLiteral("UTF-8 with BOM")));
        // The expected bytes include zeros, so their length is given explicitly. Without it, the
        // byte array would stop at the first zero.
        QCOMPARE(contents(copy), QByteArray("\xfe\xff\x04\x1f\x04\x40\x04\x38\x04\x32"
                                            "\x04\x35\x04\x42\x00\n",
                                            16));
        // Saving a copy never rewrites the source file.
        QCOMPARE(contents(file), bytes);
    }

    void settingsThatCannotBeWrittenStopExit()
    {
        const QString blocker = testsupport::writeFile(path(QStringLiteral("blocker")), "x");
        // The settings path sits under a regular file, so writing it must fail.
        settings::SettingsFile unwritable(blocker + QStringLiteral("/Noteloom.ini"));
        testsupport::ScriptedDialogs dialogs;
        app::TfrmMain main(dialogs, unwritable, {});
        // The session end is refused with one error box naming the settings file, and the window
        // keeps its tab.
        QVERIFY(!main.WMQueryEndSession([] { return true; }));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().text,
                 QStringLiteral("Unable to write to %1.").arg(unwritable.fileName()));
        QCOMPARE(main.workspace().count(), 1);
    }
};

NOTELOOM_TEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
