#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace platform {
class Dialogs;
class MenuShortcuts;
class MessageWindow;
class Shape;
} // namespace platform

namespace editing {
class EditCommands;
class ViewOptions;
} // namespace editing

namespace documents {
class FileCommands;
class RecentFiles;
class Workspace;
} // namespace documents

namespace app {
class SettingsFile;
}

namespace tools {
class DateTimeInsertion;
}

namespace tray {
class MinLock;
class TrayShell;
} // namespace tray

class TfrmAbout;
class TfrmGoto;
class TfrmReadMe;
class TfrmReplace;
class TfrmUnlock;
class TfrmMinLockPassword;
class TfrmPrint;
class TImageList;
class TTrayIcon;

// The main window: the composition root. It builds the window's make-up, owns the
// components and wires each command to the part of the program that owns it.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The class name other processes look for, and the message they post.
    static constexpr QStringView WindowClassName = u"TfrmMain";
    static constexpr quint32 WM_OPENREQUEST = 0x8190;

    TfrmMain(platform::Dialogs& dialogs, app::SettingsFile& settings, const QStringList& arguments,
             QWidget* parent = nullptr);
    // With a notification area of the caller's (tests give a recording one).
    TfrmMain(platform::Dialogs& dialogs, app::SettingsFile& settings, const QStringList& arguments,
             std::unique_ptr<tray::TrayShell> trayShell, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The secondary windows are created after the main window; their commands
    // are wired once they exist.
    struct SecondaryWindows
    {
        TfrmAbout* about = nullptr;
        TfrmGoto* gotoLine = nullptr;
        TfrmReadMe* readMe = nullptr;
        TfrmReplace* replace = nullptr;
        TfrmUnlock* unlock = nullptr;
        TfrmMinLockPassword* minLockPassword = nullptr;
        TfrmPrint* print = nullptr;
    };
    void setSecondaryWindows(const SecondaryWindows& windows);

    documents::Workspace& workspace() const { return *m_workspace; }
    documents::RecentFiles& recentFiles() const { return *m_recentFiles; }
    documents::FileCommands& fileCommands() const { return *m_fileCommands; }
    editing::ViewOptions& viewOptions() const { return *m_viewOptions; }
    platform::Dialogs& dialogs() const { return m_dialogs; }
    // A menu item or tool button by its control name (fileNew, btnSave, ...).
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    QToolButton* toolButton(const QString& name) const;
    QLabel* statusPanel(int index) const;
    QWidget* toolbar() const { return m_toolbar; }
    TTrayIcon& trayIcon() const { return *m_trayIcon; }
    tray::MinLock& minLock() const { return *m_minLock; }

    // Brings the window back from the tray; while MinLock is on, only after the
    // password is given.
    void RestoreFromTray();
    // A second start asked this window to open the file in the mailbox.
    void WMOpenRequest();
    // Exit: asks about every modified tab, writes the settings, destroys the
    // editors and ends the message loop. False when the user cancelled; a failed
    // save or settings write throws and ends Exit there.
    bool fileExitClick();
    // The desktop session is ending: runs Exit; only an Exit that failed with an
    // error refuses the end of the session. Returns whether the session may end.
    bool WMQueryEndSession();

protected:
    // The close box never ends the program: FormCloseQuery hides it instead.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void buildTray(std::unique_ptr<tray::TrayShell> shell);
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut, const QString& hint);
    QMenu* addSubmenu(QMenu* parent, const QString& name, const QString& caption,
                      const QString& hint = QString());
    QToolButton* addButton(const QString& name, int left, const QString& hint);
    void FormCreate(const QStringList& arguments);
    void updateCaretPanel();
    void writeSettingsAtExit();
    void btnDateAndTimeClick();
    void wireComponents();
    // Enables a menu item and its tool buttons and runs handler, inside the
    // error guard, from all of them.
    void wire(const QString& name, const QStringList& buttons, std::function<void()> handler);
    void showInformationWindow(QDialog* window);

    platform::Dialogs& m_dialogs;
    app::SettingsFile& m_settings;
    documents::Workspace* m_workspace = nullptr;
    documents::RecentFiles* m_recentFiles = nullptr;
    documents::FileCommands* m_fileCommands = nullptr;
    editing::ViewOptions* m_viewOptions = nullptr;
    editing::EditCommands* m_editCommands = nullptr;
    platform::MenuShortcuts* m_menuShortcuts = nullptr;
    std::unique_ptr<tools::DateTimeInsertion> m_dateTime;
    platform::MessageWindow* m_messageWindow = nullptr;
    TImageList* m_imageList = nullptr;
    QMenu* m_popupMenuTrayIcon = nullptr;
    TTrayIcon* m_trayIcon = nullptr;
    tray::MinLock* m_minLock = nullptr;
    // Set once Exit has destroyed the documents.
    bool m_exited = false;

    QFrame* m_bevel = nullptr;
    QWidget* m_toolbar = nullptr;
    QTabWidget* m_pageControl = nullptr;
    QList<QLabel*> m_statusPanels;
    platform::Shape* m_shapeFontColor = nullptr;
    platform::Shape* m_shapeBackgroundColor = nullptr;
    QMenu* m_popupMenuRightClick = nullptr;
    QMenu* m_popupMenuHelp = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;

    SecondaryWindows m_windows;
};
