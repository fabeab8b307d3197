// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/PasswordHash.h"
#include "tray/TrayShell.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace platform {
class Dialogs;
class MessageWindow;
class Shape;
} // namespace platform

namespace settings {
class SettingsFile;
}

namespace documents {
class CaretPanel;
class DiskChanges;
class FileCommands;
class RecoveryStore;
class RecentFiles;
class Workspace;
} // namespace documents

namespace editing {
class EditCommands;
class TfrmGoto;
class TfrmReplace;
class ViewOptions;
} // namespace editing

namespace info {
class TfrmAbout;
class TfrmReadMe;
} // namespace info

namespace printing {
class PrintTarget;
class TfrmPrint;
} // namespace printing

namespace tools {
class DateTimeInsertion;
}

namespace tray {
class MinLock;
class TfrmMinLockPassword;
class TfrmUnlock;
class TImageList;
class TrayShell;
class TTrayIcon;
} // namespace tray

namespace app {

class CommandRunner;
class CommandWidgets;
struct Components;
class HandOff;

// What the main window is given instead of reaching for the system itself;
// tests give recording or scripted ones.
struct MainWindowSeams
{
    // The notification area; the desktop's own when null.
    std::unique_ptr<tray::TrayShell> trayShell;
    // Where print jobs go; the system's printer when null.
    printing::PrintTarget* printer = nullptr;
    // The cost of a new MinLock password's hash.
    int passwordIterations = tray::DefaultIterations;
};

// The main window: the composition root. It builds the window's make-up from
// the command table, creates the components and the secondary windows, and
// wires each command to the component that owns it.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The class name other processes look for, and the message they post.
    static constexpr QStringView WindowClassName = u"TfrmMain";
    static constexpr quint32 WM_OPENREQUEST = 0x8190;

    using Seams = MainWindowSeams;

    TfrmMain(platform::Dialogs& dialogs, settings::SettingsFile& settings,
             const QStringList& arguments, Seams seams = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    platform::Dialogs& dialogs() const { return m_dialogs; }
    documents::Workspace& workspace() const { return *m_workspace; }
    documents::RecentFiles& recentFiles() const { return *m_recentFiles; }
    documents::FileCommands& fileCommands() const { return *m_fileCommands; }
    editing::EditCommands& editCommands() const { return *m_editCommands; }
    editing::ViewOptions& viewOptions() const { return *m_viewOptions; }
    tools::DateTimeInsertion& dateTime() const { return *m_dateTime; }
    tray::TTrayIcon& trayIcon() const { return *m_trayIcon; }
    tray::MinLock& minLock() const { return *m_minLock; }
    // Unsaved text kept through a crash.
    documents::RecoveryStore& recovery() const { return *m_recovery; }
    CommandRunner& commandRunner() const { return *m_runner; }
    // The start-up offer of the unsaved text a crashed process left behind.
    void offerRecovery();

    // The secondary windows, created once after the main window, in this order.
    info::TfrmAbout& frmAbout() const { return *m_frmAbout; }
    editing::TfrmGoto& frmGoto() const { return *m_frmGoto; }
    printing::TfrmPrint& frmPrint() const { return *m_frmPrint; }
    info::TfrmReadMe& frmReadMe() const { return *m_frmReadMe; }
    editing::TfrmReplace& frmReplace() const { return *m_frmReplace; }
    tray::TfrmUnlock& frmUnlock() const { return *m_frmUnlock; }
    tray::TfrmMinLockPassword& frmMinLockPassword() const { return *m_frmMinLockPassword; }

    // A menu item or tool button by its control name (fileNew, btnSave, ...).
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QToolButton* toolButton(const QString& name) const;
    QLabel* statusPanel(int index) const;
    QWidget* toolbar() const { return m_toolbar; }

    // Brings the window back from the tray; while MinLock is on, only after the
    // password is given.
    void RestoreFromTray();
    // A second start asked this window to open the file in the mailbox. The
    // window comes back and the file opens at once, or, while a command, a
    // dialog or the unlock prompt runs, when that ends.
    void WMOpenRequest();
    // Exit: asks about every modified tab, writes the settings, destroys the
    // editors and ends the message loop. While locked with unsaved work, the
    // password comes first. False when the user cancelled; a failed save or
    // settings write throws and ends Exit there.
    bool fileExitClick();
    // The desktop session is ending: Exit's questions, when the session manager
    // lets the program ask them, then the settings; while locked with unsaved
    // work it refuses without a question. Returns whether the session may end; the program itself
    // goes on until the session manager ends it.
    bool WMQueryEndSession(const std::function<bool()>& allowsInteraction);

protected:
    // The close box never ends the program: FormCloseQuery hides it instead.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void popUpAtButton(const QToolButton* button, QMenu* menu);
    void showInformationWindow(QDialog& window);
    void buildSwatches();
    void buildStatusBar();
    void buildTray(std::unique_ptr<tray::TrayShell> shell);
    void createComponents();
    void wireCommands();
    void createSecondaryWindows(Seams& seams);
    void FormCreate(const QStringList& arguments);
    // Runs a command inside the error guard; queued jobs wait until it ends.
    void runCommand(const std::function<void()>& command);
    void writeSettingsAtExit();
    // The lock engaged or lifted: every command but the tray menu's own two, the
    // swatches, the secondary windows and the editors' text for screen readers.
    void minLockChanged(bool locked);
    // The recovery store, and the check for files changed by other programs.
    void createSafetyNet();

    platform::Dialogs& m_dialogs;
    settings::SettingsFile& m_settings;
    documents::Workspace* m_workspace = nullptr;
    documents::RecentFiles* m_recentFiles = nullptr;
    documents::FileCommands* m_fileCommands = nullptr;
    editing::ViewOptions* m_viewOptions = nullptr;
    editing::EditCommands* m_editCommands = nullptr;
    std::unique_ptr<tools::DateTimeInsertion> m_dateTime;
    platform::MessageWindow* m_messageWindow = nullptr;
    tray::TImageList* m_imageList = nullptr;
    tray::TTrayIcon* m_trayIcon = nullptr;
    tray::MinLock* m_minLock = nullptr;
    CommandRunner* m_runner = nullptr;
    HandOff* m_handOff = nullptr;
    documents::DiskChanges* m_diskChanges = nullptr;
    documents::CaretPanel* m_caretPanel = nullptr;
    documents::RecoveryStore* m_recovery = nullptr;
    // Set once Exit has destroyed the documents.
    bool m_exited = false;

    QWidget* m_toolbar = nullptr;
    QTabWidget* m_pageControl = nullptr;
    QList<QLabel*> m_statusPanels;
    platform::Shape* m_shapeFontColor = nullptr;
    platform::Shape* m_shapeBackgroundColor = nullptr;
    std::unique_ptr<CommandWidgets> m_commands;
    // What the commands' handlers reach, once every part of it exists.
    std::unique_ptr<Components> m_components;

    // Destroyed in reverse, before the components they use.
    std::unique_ptr<printing::PrintTarget> m_systemPrinter;
    std::unique_ptr<info::TfrmAbout> m_frmAbout;
    std::unique_ptr<editing::TfrmGoto> m_frmGoto;
    std::unique_ptr<printing::TfrmPrint> m_frmPrint;
    std::unique_ptr<info::TfrmReadMe> m_frmReadMe;
    std::unique_ptr<editing::TfrmReplace> m_frmReplace;
    std::unique_ptr<tray::TfrmUnlock> m_frmUnlock;
    std::unique_ptr<tray::TfrmMinLockPassword> m_frmMinLockPassword;
};

} // namespace app
