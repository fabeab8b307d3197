// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace platform {
class Dialogs;
class RichEdit;
struct TextFormat;
} // namespace platform

namespace settings {
class SettingsFile;
}

namespace documents {

class DiskChanges;
class RecentFiles;
class Workspace;

// New, Open, Save, Save As and Close on the active document, with their dialogs
// and questions. A failed read or write throws; the caller's error guard shows it
// and the command stops there.
class FileCommands : public QObject
{
    Q_OBJECT
public:
    static const QString Filter;
    static constexpr int OpenFilterIndex = 7; // All Files
    static constexpr int SaveFilterIndex = 1; // Text Files

    FileCommands(Workspace& workspace, RecentFiles& recentFiles, DiskChanges& diskChanges,
                 platform::Dialogs& dialogs, QWidget* dialogParent, QObject* parent = nullptr);

    // The folder both dialogs open in: the working folder stored at the last
    // Exit, kept as stored (it may not exist here).
    void loadSettings(const settings::SettingsFile& stored);
    void saveSettings(settings::SettingsFile& stored) const;
    const QString& initialDirectory() const { return m_initialDirectory; }
    // The name the save dialog proposes next.
    void setSaveDialogFileName(const QString& path) { m_saveDialogFileName = path; }
    const QString& saveDialogFileName() const { return m_saveDialogFileName; }

    void fileNewClick();
    void fileOpenClick();
    // Both return whether the document was written: false when the user
    // cancelled the save dialog or declined to overwrite a file another
    // program changed (a failed write throws).
    bool fileSaveClick();
    bool fileSaveAsClick();
    void fileCloseClick();
    // Exit's questions: each modified document in tab order, made active and
    // asked about. False when the user cancelled; a failed save throws.
    bool fileExitQuery();
    // Asks about each tab's file that another program changed or deleted since
    // the last check: Yes reloads a changed one (dropping the tab's unsaved
    // changes), and a deleted one's text stays in its tab, marked modified. A
    // failed reload throws.
    void checkDiskChanges();

    static QString reloadQuestion(const QString& path, bool modified);
    static QString deletedNotice(const QString& path);
    static QString overwriteQuestion(const QString& path);

Q_SIGNALS:
    // The user answered No about editor's changes: they are not wanted any more.
    void changesDiscarded(platform::RichEdit* editor);

private:
    // Whether the active document may go: asks the question when it is
    // modified; Yes saves it first, No drops its changes, Cancel keeps it, and
    // so does a Save As the user cancels: its text is never lost on the way.
    bool mayDropActive(const QString& question);
    QString dialogFolder() const;
    // Saves the active document under path, in encoding when one is given.
    bool saveUnder(const QString& path, const std::optional<platform::TextFormat>& encoding);
    // Writes the editor's text to path in its encoding; when that cannot hold
    // the text, asks before writing UTF-8 instead. False when the user declines.
    bool writeDocument(platform::RichEdit* editor, const QString& path);
    // Asks about one tab's file changed on disk.
    void askAboutChange(int index, bool deleted);

    Workspace& m_workspace;
    RecentFiles& m_recentFiles;
    DiskChanges& m_diskChanges;
    platform::Dialogs& m_dialogs;
    QWidget* m_dialogParent;
    QString m_initialDirectory;
    QString m_saveDialogFileName;
};

} // namespace documents
