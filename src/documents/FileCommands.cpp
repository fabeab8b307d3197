// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/FileCommands.h"

#include "documents/DiskChanges.h"
#include "documents/RecentFiles.h"
#include "documents/Workspace.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/TextCodec.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace documents {

using platform::Dialogs;

// Entries alternate description and pattern, separated by '|'; one entry's patterns are separated
// by ';'. OpenFilterIndex and SaveFilterIndex choose which entry each dialog starts on.
const QString FileCommands::Filter = QStringLiteral(
    "Text Files (*.txt)|*.txt|INI Files (*.ini)|*.ini|Log Files (*.log)|*.log|Source Code (*.pas, "
    "*.dpr, *.h, *.hpp, *.c, *.cpp, *.vbs, *.js)|*.pas;*.dpr;*.h;*.hpp;*.c;*.cpp;*.vbs;*.js|HTML "
    "Files (*.html, *.htm, *.shtm, *.shtml)|*.html;*.htm;*.shtm;*.shtml|Batch Files "
    "(*.bat)|*.bat|All Files (*.*)|*.*");

namespace {

// The Open dialog's first Encoding: detect it.
const QString AutomaticEncoding = QStringLiteral("Automatic");

// The file dialogs make the chosen file's folder the working directory, which
// Exit stores as the last folder.
void enterFolderOf(const QString& path)
{
    // The folder part of the path: "/home/a/notes.txt" makes "/home/a" current.
    QDir::setCurrent(QFileInfo(path).absolutePath());
}

} // namespace

// The workspace, recent files, disk check and dialogs are held by reference and must outlive this
// object.
FileCommands::FileCommands(Workspace& workspace, RecentFiles& recentFiles, DiskChanges& diskChanges,
                           Dialogs& dialogs, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_recentFiles(recentFiles),
      m_diskChanges(diskChanges), m_dialogs(dialogs), m_dialogParent(dialogParent)
{
}

// With modified set, a second paragraph warns that the tab's own changes are lost.
QString FileCommands::reloadQuestion(const QString& path, bool modified)
{
    QString text = QStringLiteral("The file ") + path +
                   QStringLiteral(" was changed by another program. Reload it?");
    if (modified)
        text += QStringLiteral("\n\nReloading drops the unsaved changes made in this tab.");
    return text;
}

QString FileCommands::deletedNotice(const QString& path)
{
    return QStringLiteral("The file ") + path +
           QStringLiteral(" was deleted by another program. Its tab keeps the text: Save "
                          "writes the file again.");
}

QString FileCommands::overwriteQuestion(const QString& path)
{
    return QStringLiteral("The file ") + path +
           QStringLiteral(" was changed by another program since it was opened. Overwrite it?");
}

// Kept as stored; dialogFolder checks it again each time a dialog opens.
void FileCommands::loadSettings(const settings::SettingsFile& stored)
{
    m_initialDirectory = stored.read(settings::CurrentDirectory);
}

void FileCommands::saveSettings(settings::SettingsFile& stored) const
{
    // A folder name with a line break cannot be stored: the dialogs then start
    // in the home folder next time, and Exit still ends.
    const QString folder = QDir::currentPath().left(259);
    const bool storable =
        !folder.contains(QLatin1Char('\n')) && !folder.contains(QLatin1Char('\r'));
    stored.write(settings::CurrentDirectory, storable ? folder : QString());
}

QString FileCommands::dialogFolder() const
{
    // The stored default names a Windows folder; where it does not exist the
    // dialogs open in the home folder and the stored value is left as it is.
    return QFileInfo(m_initialDirectory).isDir() ? m_initialDirectory : QDir::homePath();
}

void FileCommands::fileNewClick()
{
    // An empty path asks the workspace for a tab with no file behind it.
    m_workspace.AddEditorTab(QString());
}

void FileCommands::fileOpenClick()
{
    Dialogs::FileDialog dialog;
    dialog.initialDirectory = dialogFolder();
    dialog.filter = Filter;
    dialog.filterIndex = OpenFilterIndex;
    dialog.defaultExtension = QStringLiteral("txt");
    dialog.readOnlyBox = true;
    dialog.encodings = QStringList{AutomaticEncoding} + platform::readableEncodingNames();
    dialog.encoding = AutomaticEncoding;
    // The dialog is read again after it closes: the encoding the user picked comes back in
    // dialog.encoding.
    const std::optional<QString> path = m_dialogs.openFileName(m_dialogParent, dialog);
    if (!path)
        return;
    enterFolderOf(*path);
    // When the chosen encoding names no format, the file opens in a new tab as usual and the
    // workspace decides how to read it.
    const std::optional<platform::TextFormat> as = platform::formatNamed(dialog.encoding);
    if (!as) {
        m_workspace.AddEditorTab(*path);
        return;
    }
    // Read again in the encoding chosen: an unmodified tab of that file takes
    // the new reading; with changes of its own it keeps them and the file opens
    // in a tab of its own, as any Open does.
    const QStringList& names = m_workspace.fileNames();
    // Paths are matched by canonical path, so another spelling of the same file finds its tab.
    // Missing files are skipped first, since their canonical paths are empty and would all match
    // one another.
    for (int i = 0; i < names.size(); ++i) {
        platform::RichEdit* editor = m_workspace.editors().at(i);
        if (names.at(i).isEmpty() || !QFileInfo(names.at(i)).exists() ||
            !QFileInfo(names.at(i)).isFile() || editor->isModified() ||
            QFileInfo(names.at(i)).canonicalFilePath() != QFileInfo(*path).canonicalFilePath())
            continue;
        // Only the first matching tab is taken, and it is made active before it is read again.
        m_workspace.setActiveIndex(i);
        m_workspace.reload(i, as);
        return;
    }
    m_workspace.AddEditorTab(*path, as);
}

bool FileCommands::fileSaveClick()
{
    const int index = m_workspace.activeIndex();
    const QString path = m_workspace.fileNames().at(index);
    // An untitled document has no file to write over, so Save goes to Save As.
    if (path.isEmpty())
        return fileSaveAsClick();
    platform::RichEdit* editor = m_workspace.editors().at(index);
    // Only plain text is ever written: over a formatted document that loses
    // its formatting, so it is the user's call.
    if (editor->isFromRichText()) {
        // choose returns the button's index: 0 saves as plain text, 1 turns to Save As, and
        // anything else (Cancel, or closing the box) stops the save.
        switch (m_dialogs.choose(
            m_dialogParent,
            QStringLiteral("File ") + path +
                QStringLiteral(" is a formatted (RTF) document. Saving writes plain text over it "
                               "and its formatting (fonts, sizes, colours) is lost."),
            QStringLiteral("Save Over Formatted Document?"),
            {QStringLiteral("Save as plain text"), QStringLiteral("Save As..."),
             QStringLiteral("Cancel")},
            Dialogs::Icon::Warning)) {
        case 0:
            break;
        case 1:
            return fileSaveAsClick();
        default:
            return false;
        }
    }
    // changedSinceLoaded records the disk's stamp as reported, so after a No here checkDiskChanges
    // does not ask about the same change again.
    if (m_diskChanges.changedSinceLoaded(m_workspace.document(index)) &&
        m_dialogs.messageBox(m_dialogParent, overwriteQuestion(path), platform::applicationTitle(),
                             Dialogs::Buttons::YesNo,
                             Dialogs::Icon::Warning) != Dialogs::Answer::Yes)
        return false;
    // False means the user refused the UTF-8 offer: the tab stays as it was.
    if (!writeDocument(editor, path))
        return false;
    m_workspace.markSaved(index, path);
    return true;
}

bool FileCommands::fileSaveAsClick()
{
    // The loop lets a No to the overwrite question open the dialog again, starting from the name
    // just chosen.
    for (;;) {
        Dialogs::FileDialog dialog;
        dialog.title = QStringLiteral("Save As");
        dialog.initialDirectory = dialogFolder();
        dialog.fileName = m_saveDialogFileName;
        dialog.filter = Filter;
        dialog.filterIndex = SaveFilterIndex;
        dialog.defaultExtension = QStringLiteral("txt");
        platform::RichEdit* editor = m_workspace.activeEditor();
        // The active editor's own encoding is preselected; when it is not among the savable ones
        // it is put first, so the dialog can still show it.
        dialog.encoding = platform::encodingName(editor->textFormat());
        dialog.encodings = platform::savableEncodingNames();
        if (!dialog.encodings.contains(dialog.encoding))
            dialog.encodings.prepend(dialog.encoding);
        const std::optional<QString> path = m_dialogs.saveFileName(m_dialogParent, dialog);
        if (!path)
            return false;
        // chosen may be empty; saveUnder then leaves the editor's encoding alone.
        const std::optional<platform::TextFormat> chosen = platform::formatNamed(dialog.encoding);
        // Remembered even if the save is then cancelled or fails, so the next Save As starts from
        // it.
        m_saveDialogFileName = *path;
        enterFolderOf(*path);
        const QFileInfo target(*path);
        // A name not on disk yet is saved without a question.
        if (!target.exists() || target.isDir())
            return saveUnder(*path, chosen);
        // Yes writes, No asks for another name, and Cancel or closing the box ends with false.
        switch (m_dialogs.messageBox(
            m_dialogParent,
            QStringLiteral("File ") + *path +
                QStringLiteral(" already exists.  Would you like to overwrite this file?"),
            QStringLiteral("Replace Existing File?"), Dialogs::Buttons::YesNoCancel,
            Dialogs::Icon::None)) {
        case Dialogs::Answer::Yes:
            return saveUnder(*path, chosen);
        case Dialogs::Answer::No:
            continue;
        default:
            return false;
        }
    }
}

bool FileCommands::saveUnder(const QString& path,
                             const std::optional<platform::TextFormat>& encoding)
{
    const int index = m_workspace.activeIndex();
    platform::RichEdit* editor = m_workspace.editors().at(index);
    // A failure or a No leaves caption, name, list and encoding as they were.
    const platform::TextFormat before = editor->textFormat();
    // writeDocument writes in the editor's own text format, so the chosen one is set first and
    // undone on any failure.
    if (encoding)
        editor->setEncoding(*encoding);
    bool written = false;
    try {
        written = writeDocument(editor, path);
    } catch (...) {
        editor->setEncoding(before);
        throw;
    }
    if (!written) {
        editor->setEncoding(before);
        return false;
    }
    // Only a successful write renames the tab and enters the path in the recent files.
    m_workspace.markSaved(index, path);
    m_recentFiles.AddToFileHistory(path);
    return true;
}

bool FileCommands::writeDocument(platform::RichEdit* editor, const QString& path)
{
    // A failed save is answered from unencodable(): the characters the encoding cannot hold and
    // the first line they appear on.
    if (editor->saveToFile(path))
        return true;
    const platform::RichEdit::Unencodable found = editor->unencodable();
    QStringList shown;
    // toUcs4 yields whole code points, each shown quoted with its hex value padded to at least
    // four digits: é gives “é” (U+00E9), and U+1F600 keeps all five.
    for (const char32_t c : found.characters.toUcs4())
        shown.append(QStringLiteral("\u201C%1\u201D (U+%2)")
                         .arg(QString::fromUcs4(&c, 1))
                         .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0')));
    const QString text =
        QStringLiteral("The file's encoding, %1, cannot hold every character of the text: %2, "
                       "first on line %3.\n\nSave the file as UTF-8? Its text stays the same, "
                       "but every character outside ASCII is written with other bytes.")
            .arg(platform::encodingName(editor->textFormat()), shown.join(QStringLiteral(", ")))
            .arg(found.line);
    // Index 0 is "Save as UTF-8"; Cancel or closing the box leaves the file unwritten.
    if (m_dialogs.choose(m_dialogParent, text, QStringLiteral("Save as UTF-8?"),
                         {QStringLiteral("Save as UTF-8"), QStringLiteral("Cancel")},
                         Dialogs::Icon::Warning) != 0)
        return false;
    // The second save converts the text to UTF-8 as it writes.
    editor->saveToFile(path, platform::Conversion::ToUtf8);
    return true;
}

bool FileCommands::mayDropActive(const QString& question)
{
    // An unmodified tab is dropped without a question.
    if (!m_workspace.activeEditor()->isModified())
        return true;
    switch (m_dialogs.messageBox(m_dialogParent, question, QStringLiteral("File Has Changed"),
                                 Dialogs::Buttons::YesNoCancel, Dialogs::Icon::None)) {
    case Dialogs::Answer::Yes:
        // A failed save throws and so stops the command too.
        return fileSaveClick();
    case Dialogs::Answer::No:
        // Listeners learn the edits are given up before the caller drops or leaves the tab.
        Q_EMIT changesDiscarded(m_workspace.activeEditor());
        return true;
    // Cancel, or closing the box, keeps the tab and stops the caller's command.
    default:
        return false;
    }
}

void FileCommands::fileCloseClick()
{
    // The tab is removed only once its changes are saved or knowingly dropped.
    if (mayDropActive(
            QStringLiteral("The current file has changed.  Would you like to save changes?")))
        m_workspace.RemoveActiveTab();
}

bool FileCommands::fileExitQuery()
{
    // Each modified tab is made active before its question, so the user sees the text asked about;
    // the first Cancel ends Exit with the later tabs unasked.
    for (int i = 0; i < m_workspace.count(); ++i) {
        if (!m_workspace.editors().at(i)->isModified())
            continue;
        m_workspace.setActiveIndex(i);
        if (!mayDropActive(QStringLiteral("File ") + m_workspace.fileNames().at(i) +
                           QStringLiteral(" has been modified.  Would you like to save changes?")))
            return false;
    }
    return true;
}

void FileCommands::checkDiskChanges()
{
    // Each question runs an event loop: tabs may come and go meanwhile, so
    // the next change is looked for afresh after each.
    while (const std::optional<DiskChanges::Change> change = m_diskChanges.nextChange())
        askAboutChange(change->index, change->deleted);
}

void FileCommands::askAboutChange(int index, bool deleted)
{
    // Made active so the question concerns the tab on screen.
    m_workspace.setActiveIndex(index);
    // Gone with its tab, should the tab be closed while the question is open.
    const QPointer<platform::RichEdit> editor = m_workspace.document(index).editor;
    const QString path = m_workspace.document(index).path;
    // A deletion leaves no choice to make: the user only gets a notice.
    if (deleted) {
        // Nothing on disk holds the text any more: the tab does, until saved.
        editor->setModified(true);
        m_dialogs.messageBox(m_dialogParent, deletedNotice(path), platform::applicationTitle(),
                             Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    // A modified tab gets the warning icon and the extra paragraph about losing its changes.
    const bool modified = editor->isModified();
    if (m_dialogs.messageBox(m_dialogParent, reloadQuestion(path, modified),
                             platform::applicationTitle(), Dialogs::Buttons::YesNo,
                             modified ? Dialogs::Icon::Warning : Dialogs::Icon::Question) !=
        Dialogs::Answer::Yes)
        return;
    // The tab closed while the question was open: there is nothing left to reload.
    if (!editor)
        return;
    // Tabs before it may have opened or closed during the question, so its index is looked up
    // again.
    index = m_workspace.indexOf(editor);
    const int line = editor->caretPos().y();
    m_workspace.reload(index);
    qsizetype position = editor->lineIndex(line);
    if (position < 0)
        position = editor->textLength();
    // A zero-length selection places the caret there with nothing selected.
    editor->select(position, 0);
}

} // namespace documents
