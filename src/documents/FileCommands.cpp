// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/FileCommands.h"

#include "documents/DiskChanges.h"
#include "documents/RecentFiles.h"
#include "documents/Workspace.h"
#include "platform/Dialogs.h"
#include "platform/RichEdit.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace documents {

using platform::Dialogs;

const QString FileCommands::Filter = QStringLiteral(
    "Text Files (*.txt)|*.txt|INI Files (*.ini)|*.ini|Log Files (*.log)|*.log|Source Code (*.pas, "
    "*.dpr, *.h, *.hpp, *.c, *.cpp, *.vbs, *.js)|*.pas;*.dpr;*.h;*.hpp;*.c;*.cpp;*.vbs;*.js|HTML "
    "Files (*.html, *.htm, *.shtm, *.shtml)|*.html;*.htm;*.shtm;*.shtml|Batch Files "
    "(*.bat)|*.bat|All Files (*.*)|*.*");

namespace {

// The file dialogs make the chosen file's folder the working directory, which
// Exit stores as the last folder.
void enterFolderOf(const QString& path)
{
    QDir::setCurrent(QFileInfo(path).absolutePath());
}

} // namespace

FileCommands::FileCommands(Workspace& workspace, RecentFiles& recentFiles, Dialogs& dialogs,
                           QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_recentFiles(recentFiles), m_dialogs(dialogs),
      m_dialogParent(dialogParent)
{
}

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
    const std::optional<QString> path = m_dialogs.openFileName(m_dialogParent, dialog);
    if (!path)
        return;
    enterFolderOf(*path);
    m_workspace.AddEditorTab(*path);
}

bool FileCommands::fileSaveClick()
{
    const int index = m_workspace.activeIndex();
    const QString path = m_workspace.fileNames().at(index);
    if (path.isEmpty())
        return fileSaveAsClick();
    platform::RichEdit* editor = m_workspace.editors().at(index);
    if (m_diskChanges && !m_diskChanges->mayOverwrite(editor, path))
        return false;
    editor->saveToFile(path);
    editor->setModified(false);
    if (m_diskChanges)
        m_diskChanges->saved(editor, path);
    return true;
}

bool FileCommands::fileSaveAsClick()
{
    for (;;) {
        Dialogs::FileDialog dialog;
        dialog.title = QStringLiteral("Save As");
        dialog.initialDirectory = dialogFolder();
        dialog.fileName = m_saveDialogFileName;
        dialog.filter = Filter;
        dialog.filterIndex = SaveFilterIndex;
        dialog.defaultExtension = QStringLiteral("txt");
        const std::optional<QString> path = m_dialogs.saveFileName(m_dialogParent, dialog);
        if (!path)
            return false;
        m_saveDialogFileName = *path;
        enterFolderOf(*path);
        const QFileInfo target(*path);
        if (!target.exists() || target.isDir()) {
            saveUnder(*path);
            return true;
        }
        switch (m_dialogs.messageBox(
            m_dialogParent,
            QStringLiteral("File ") + *path +
                QStringLiteral(" already exists.  Would you like to overwrite this file?"),
            QStringLiteral("Replace Existing File?"), Dialogs::Buttons::YesNoCancel,
            Dialogs::Icon::None)) {
        case Dialogs::Answer::Yes:
            saveUnder(*path);
            return true;
        case Dialogs::Answer::No:
            continue;
        default:
            return false;
        }
    }
}

void FileCommands::saveUnder(const QString& path)
{
    const int index = m_workspace.activeIndex();
    platform::RichEdit* editor = m_workspace.editors().at(index);
    editor->saveToFile(path); // a failure leaves caption, name and list as they were
    editor->setModified(false);
    if (m_diskChanges)
        m_diskChanges->saved(editor, path);
    m_workspace.setFileName(index, path);
    m_recentFiles.AddToFileHistory(path);
}

bool FileCommands::mayDropActive(const QString& question)
{
    if (!m_workspace.activeEditor()->isModified())
        return true;
    switch (m_dialogs.messageBox(m_dialogParent, question, QStringLiteral("File Has Changed"),
                                 Dialogs::Buttons::YesNoCancel, Dialogs::Icon::None)) {
    case Dialogs::Answer::Yes:
        // A failed save throws and so stops the command too.
        return fileSaveClick();
    case Dialogs::Answer::No:
        Q_EMIT changesDiscarded(m_workspace.activeEditor());
        return true;
    default:
        return false;
    }
}

void FileCommands::fileCloseClick()
{
    if (mayDropActive(
            QStringLiteral("The current file has changed.  Would you like to save changes?")))
        m_workspace.RemoveActiveTab();
}

bool FileCommands::fileExitQuery()
{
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

} // namespace documents
