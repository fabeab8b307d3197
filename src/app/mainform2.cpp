#include "app/mainform2.h"

#include "app/FileAssociation.h"
#include "app/Settings.h"
#include "documents/CaretIndicator.h"
#include "documents/FileCommands.h"
#include "documents/RecentFiles.h"
#include "documents/Workspace.h"
#include "editing/EditCommands.h"
#include "editing/gotoform.h"
#include "editing/replaceform.h"
#include "editing/ViewOptions.h"
#include "info/aboutform.h"
#include "info/readmeform.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/MenuShortcuts.h"
#include "platform/RichEdit.h"
#include "platform/Shape.h"
#include "platform/SingleInstance.h"
#include "platform/WindowPlacement.h"
#include "printing/printform.h"
#include "tools/DateTimeCommands.h"
#include "tools/EmailCleanupCommand.h"
#include "tools/TextToolCommands.h"
#include "tray/MinLock.h"
#include "tray/minlockpasswordform.h"
#include "tray/Trayicon.h"
#include "tray/TrayShell.h"
#include "tray/unlockform.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using platform::guarded;
namespace keys = app::settings;

namespace {

constexpr int ToolbarHeight = 39;
constexpr int ButtonSize = 25;
constexpr int SwatchSize = 27;

// "short|long": the short part is a tool button's tooltip, the long part goes to
// the status bar; a hint without a bar is both.
QString shortHint(const QString& hint)
{
    return hint.section(QLatin1Char('|'), 0, 0);
}

QString longHint(const QString& hint)
{
    return hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint;
}

} // namespace

TfrmMain::TfrmMain(platform::Dialogs& dialogs, app::SettingsFile& settings,
                   const QStringList& arguments, QWidget* parent)
    : TfrmMain(dialogs, settings, arguments, tray::makeSystemTrayShell(), parent)
{
}

TfrmMain::TfrmMain(platform::Dialogs& dialogs, app::SettingsFile& settings,
                   const QStringList& arguments, std::unique_ptr<tray::TrayShell> trayShell,
                   QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_settings(settings)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Noteloom v2.01"));
    setGeometry(205, 150, 677, 506);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bevel = new QFrame(central);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameShape(QFrame::HLine);
    m_bevel->setFrameShadow(QFrame::Sunken);
    m_bevel->setFixedHeight(2);
    layout->addWidget(m_bevel);
    m_toolbar = new QWidget(central);
    m_toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_toolbar->setAccessibleName(QStringLiteral("Toolbar"));
    m_toolbar->setFixedHeight(ToolbarHeight);
    layout->addWidget(m_toolbar);
    m_pageControl = new QTabWidget(central);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->setAccessibleName(QStringLiteral("PageControl"));
    layout->addWidget(m_pageControl, 1);
    setCentralWidget(central);

    buildMenus();
    buildToolbar();
    buildStatusBar();
    buildTray(std::move(trayShell));

    wireComponents();

    m_messageWindow = new platform::MessageWindow(WindowClassName.toString(), this);
    connect(m_messageWindow, &platform::MessageWindow::messageReceived, this,
            [this](quint32 message) {
                if (message == WM_OPENREQUEST)
                    WMOpenRequest();
            });
    m_messageWindow->listen();

    FormCreate(arguments);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setSecondaryWindows(const SecondaryWindows& windows)
{
    m_windows = windows;
    for (const QString& name : {QStringLiteral("helpAbout"), QStringLiteral("helpReadMe")})
        action(name)->setEnabled(true);
    if (m_windows.gotoLine)
        wire(QStringLiteral("editGoto"), {QStringLiteral("btnGoto")},
             [this] { m_windows.gotoLine->showFromCommand(); });
    if (m_windows.replace)
        wire(QStringLiteral("editReplace"), {QStringLiteral("btnReplace")},
             [this] { m_windows.replace->showFromCommand(); });

    if (m_windows.print)
        wire(QStringLiteral("filePrint"), {QStringLiteral("btnPrint")},
             [this] { m_windows.print->showFromCommand(); });

    // The modeless windows that hide with the main window and come back with it.
    m_minLock->setModelessWindows({m_windows.replace, m_windows.print});
    // MinLock is offered only with a way back in.
    m_minLock->setUnlockForm(m_windows.unlock);
    if (m_windows.unlock) {
        QToolButton* minLock = toolButton(QStringLiteral("btnMinLock"));
        minLock->setEnabled(true);
        connect(minLock, &QToolButton::clicked, this,
                [this] { guarded(m_dialogs, this, [this] { m_minLock->btnMinLockClick(); }); });
    }
    if (m_windows.minLockPassword)
        wire(QStringLiteral("optionsMinLockPassword"), {},
             [this] { m_windows.minLockPassword->showFromCommand(); });
}

// ---------------------------------------------------------------- make-up

QAction* TfrmMain::addItem(QMenu* menu, const QString& name, const QString& caption,
                           const QKeySequence& shortcut, const QString& hint)
{
    auto* item = new QAction(caption, this);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::ApplicationShortcut);
    item->setStatusTip(longHint(hint));
    item->setToolTip(shortHint(hint));
    // Greyed until the command it stands for is wired.
    item->setEnabled(false);
    if (menu)
        menu->addAction(item);
    m_actions.insert(name, item);
    return item;
}

QMenu* TfrmMain::addSubmenu(QMenu* parent, const QString& name, const QString& caption,
                            const QString& hint)
{
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menu->menuAction()->setStatusTip(longHint(hint));
    m_menus.insert(name, menu);
    return menu;
}

void TfrmMain::buildMenus()
{
    using QKS = QKeySequence;
    const auto S = [](const char* text) { return QString::fromLatin1(text); };

    QMenu* file = addSubmenu(nullptr, S("file"), S("&File"));
    addItem(file, S("fileNew"), S("&New"), QKS(S("Ctrl+N")), S("New|Open a new file for typing"));
    addItem(file, S("fileOpen"), S("&Open..."), QKS(S("Ctrl+O")),
            S("Open|Open an existing file for editng"));
    addSubmenu(file, S("fileReopen"), S("&Reopen"))->setEnabled(false);
    addItem(file, S("fileSave"), S("&Save"), QKS(S("Ctrl+S")),
            S("Save|Save the current file to disk"));
    addItem(file, S("fileSaveAs"), S("Save &As..."), QKS(S("Ctrl+Alt+S")),
            S("Save As|Save the current file to disk with a different name"));
    addItem(file, S("fileClose"), S("&Close"), QKS(S("Ctrl+F4")),
            S("Close|Close the current file"));
    file->addSeparator();
    addItem(file, S("filePrint"), S("&Print..."), QKS(S("Ctrl+P")),
            S("Print|Print the current file"));
    file->addSeparator();
    addItem(file, S("fileExit"), S("E&xit"), QKS(), QString());

    QMenu* edit = addSubmenu(nullptr, S("edit"), S("&Edit"));
    addItem(edit, S("editUndo"), S("&Undo"), QKS(S("Ctrl+Z")), S("Undo|Undo the last operation"));
    edit->addSeparator();
    addItem(edit, S("editCut"), S("Cu&t"), QKS(S("Ctrl+X")),
            S("Cut|Cut the selected text to the clipboard"));
    addItem(edit, S("editCopy"), S("&Copy"), QKS(S("Ctrl+C")),
            S("Copy|Copy the selected text to the clipboard"));
    addItem(edit, S("editPaste"), S("&Paste"), QKS(S("Ctrl+V")),
            S("Paste|Paste text from the clipboard into the current file"));
    addItem(edit, S("editSelectAll"), S("&Select All"), QKS(S("Ctrl+A")),
            S("Select All|Select all text in the current file"));
    edit->addSeparator();
    addItem(edit, S("editReplace"), S("&Find and Replace..."), QKS(S("Ctrl+F")),
            S("Find and Replace|Find and replace text within the file"));
    addItem(edit, S("editGoto"), S("&Go To Line..."), QKS(S("Ctrl+G")),
            S("Go To Line|Go to a certain line in the file"));

    QMenu* view = addSubmenu(nullptr, S("view"), S("&View"));
    QAction* toolbar =
        addItem(view, S("viewToolbar"), S("&Toolbar"), QKS(S("F2")), S("Hide or show the toolbar"));
    toolbar->setCheckable(true);
    toolbar->setChecked(true);

    QMenu* options = addSubmenu(nullptr, S("options"), S("&Options"));
    QAction* wordWrap = addItem(options, S("optionsWordWrap"), S("&Word Wrap"), QKS(S("Ctrl+W")),
                                S("Word Wrap|Toggle word wrap on/off"));
    wordWrap->setCheckable(true);
    wordWrap->setChecked(true);
    addItem(options, S("optionsFontChange"), S("&Font Type/Size/Style..."), QKS(),
            S("Font Type/Size/Style|Change the type, size, or style of the text"));
    QMenu* colors = addSubmenu(options, S("optionsColors"), S("&Colors"));
    addItem(colors, S("colorsFont"), S("&Font..."), QKS(), S("Font|Change the color of the text"));
    addItem(colors, S("colorsBackground"), S("&Background..."), QKS(),
            S("Background|Change the color of the background"));
    addItem(options, S("optionsMinLockPassword"), S("&MinLock Password"), QKS(),
            S("MinLock Password|Change the MinLock password"));

    QMenu* tools = addSubmenu(nullptr, S("tools"), S("&Tools"));
    addItem(tools, S("toolsCleanup"), S("&E-mail (Forward) Cleanup"), QKS(),
            S("Clean up hard to read forwards or other e-mails"));
    QMenu* wordCount = addSubmenu(tools, S("toolsWordCount"), S("Word &Count"));
    addItem(wordCount, S("wordcount5Letters"), S("5 &Characters = 1 Word"), QKS(),
            S("5 = 1|Count the words in the file using 5 characters = 1 word"));
    addItem(wordCount, S("wordcountEachWord"), S("&Each Individual Word"), QKS(),
            S("Each Word|Count words in the file; each individual word counts"));

    QMenu* programming = addSubmenu(nullptr, S("programming"), S("&Programming"));
    addItem(programming, S("programmingLinesOfCode"), S("&Lines-of-Code Count"), QKS(),
            S("Count the lines of code in the file"));
    addItem(programming, S("programmingHTMLSkeleton"), S("&HTML Skeleton"), QKS(),
            S("Insert an HTML Skeleton to save time creating web pages"));
    addItem(programming, S("programmingWebReadyCode"), S("&Web-Ready Code"), QKS(),
            S("Modify the file so that it will be ready to paste into a web page"));

    // The insert tree, once in the main menu and once in the date and time
    // button's pop-up, with the same captions, hints and shortcuts.
    struct InsertItem
    {
        const char* menu;
        const char* caption;
        const char* shortcut;
        const char* hint;
        const char* shortName;
        const char* shortHint;
        const char* longName;
        const char* longHint;
        const char* popupMenu;
        const char* popupShort;
        const char* popupLong;
    };
    const InsertItem insertItems[] = {
        {"insertDate", "&Date", "Ctrl+D", "Date|Insert the current date into the file", "dateShort",
         "Short Date|Insert the date in short format", "dateLong",
         "Long Date|Insert the date in long format", "Date", "Short1", "Long1"},
        {"insertTime", "&Time", "Ctrl+T", "Time|Insert the current time into the file", "timeShort",
         "Short Time|Insert the time in short format", "timeLong",
         "Long Time|Insert the time in long format", "Time", "Short2", "Long2"},
        {"insertDateAndTime", "Date A&nd Time", "Ctrl+Alt+D",
         "Date And Time|Insert the current date and time into the file", "dateandtimeShort",
         "Short Date and Time|Insert the date and time in short format", "dateandtimeLong",
         "Long Date and Time|Insert the date and time in long format", "DateAndTime", "Short3",
         "Long3"},
    };
    QMenu* insert = addSubmenu(nullptr, S("insert"), S("&Insert"));
    auto* popupDateAndTime = new QMenu(this);
    popupDateAndTime->setObjectName(S("PopupMenuDateAndTime"));
    m_menus.insert(S("PopupMenuDateAndTime"), popupDateAndTime);
    for (const InsertItem& item : insertItems) {
        QMenu* sub = addSubmenu(insert, S(item.menu), S(item.caption), S(item.hint));
        sub->menuAction()->setShortcut(QKS(S(item.shortcut)));
        sub->setEnabled(false);
        addItem(sub, S(item.shortName), S("&Short"), QKS(), S(item.shortHint));
        addItem(sub, S(item.longName), S("&Long"), QKS(), S(item.longHint));
        QMenu* popupSub =
            addSubmenu(popupDateAndTime, S(item.popupMenu), S(item.caption), S(item.hint));
        popupSub->setEnabled(false);
        addItem(popupSub, S(item.popupShort), S("&Short"), QKS(), S(item.shortHint));
        addItem(popupSub, S(item.popupLong), S("&Long"), QKS(), S(item.longHint));
    }

    QMenu* help = addSubmenu(nullptr, S("help"), S("&Help"));
    addItem(help, S("helpReadMe"), S("&ReadMe"), QKS(S("F1")), QString());
    help->addSeparator();
    addItem(help, S("helpAbout"), S("&About..."), QKS(), QString());
    connect(action(S("helpReadMe")), &QAction::triggered, this,
            [this] { showInformationWindow(m_windows.readMe); });
    connect(action(S("helpAbout")), &QAction::triggered, this,
            [this] { showInformationWindow(m_windows.about); });

    m_popupMenuHelp = new QMenu(this);
    m_popupMenuHelp->setObjectName(S("PopupMenuHelp"));
    m_popupMenuHelp->addAction(action(S("helpReadMe")));
    m_popupMenuHelp->addSeparator();
    m_popupMenuHelp->addAction(action(S("helpAbout")));
    m_menus.insert(S("PopupMenuHelp"), m_popupMenuHelp);

    m_popupMenuRightClick = new QMenu(this);
    m_popupMenuRightClick->setObjectName(S("PopupMenuRightClick"));
    addItem(m_popupMenuRightClick, S("rightclickCut"), S("Cu&t"), QKS(), QString());
    addItem(m_popupMenuRightClick, S("rightclickCopy"), S("&Copy"), QKS(), QString());
    addItem(m_popupMenuRightClick, S("rightclickPaste"), S("&Paste"), QKS(), QString());
    m_menus.insert(S("PopupMenuRightClick"), m_popupMenuRightClick);
}

QToolButton* TfrmMain::addButton(const QString& name, int left, const QString& hint)
{
    auto* button = new QToolButton(m_toolbar);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setGeometry(left, 8, ButtonSize, ButtonSize);
    button->setAutoRaise(true);
    button->setToolTip(shortHint(hint));
    button->setStatusTip(longHint(hint));
    // Greyed until the command it stands for is wired.
    button->setEnabled(false);
    return button;
}

QToolButton* TfrmMain::toolButton(const QString& name) const
{
    return m_toolbar->findChild<QToolButton*>(name);
}

void TfrmMain::buildToolbar()
{
    const auto S = [](const char* text) { return QString::fromLatin1(text); };
    const auto icon = [this](QStyle::StandardPixmap pixmap) {
        return style()->standardIcon(pixmap);
    };

    struct Button
    {
        const char* name;
        int left;
        const char* hint;
        const char* command;
        QStyle::StandardPixmap icon;
        const char* text;
    };
    const Button buttons[] = {
        {"btnNew", 8, "New|Open a new, blank file for typing", "fileNew", QStyle::SP_FileIcon, ""},
        {"btnOpen", 33, "Open|Open an existing file for editing", "fileOpen",
         QStyle::SP_DialogOpenButton, ""},
        {"btnSave", 58, "Save|Save the current file", "fileSave", QStyle::SP_DialogSaveButton, ""},
        {"btnClose", 83, "Close|Close the current file and open a new file", "fileClose",
         QStyle::SP_DialogCloseButton, ""},
        {"btnPrint", 116, "Print|Print the file or change printer settings", nullptr,
         QStyle::SP_CustomBase, "P"},
        {"btnUndo", 149, "Undo|Undo the last operation", "editUndo", QStyle::SP_ArrowBack, ""},
        {"btnCut", 174, "Cut|Cut the selected text onto the clipboard", "editCut",
         QStyle::SP_CustomBase, "X"},
        {"btnCopy", 199, "Copy|Copy the selected text to the clipboard", "editCopy",
         QStyle::SP_CustomBase, "C"},
        {"btnPaste", 224, "Paste|Paste text from the clipboard into the current file", "editPaste",
         QStyle::SP_CustomBase, "V"},
        {"btnReplace", 257, "Find and Replace|Find and replace text within the file", "editReplace",
         QStyle::SP_FileDialogContentsView, ""},
        {"btnGoto", 282, "Go To Line|Go to a certain line in the file", "editGoto",
         QStyle::SP_ArrowRight, ""},
        {"btnFont", 315, "Font Type/Size/Style|Change the font type, size, or style",
         "optionsFontChange", QStyle::SP_CustomBase, "F"},
        {"btnDateAndTime", 464, "Insert Date/Time|Insert the date, time, or both into the document",
         nullptr, QStyle::SP_CustomBase, "D"},
        {"btnHelp", 497, "Help|Help and information about Noteloom", nullptr,
         QStyle::SP_MessageBoxQuestion, ""},
        {"btnMinLock", 530, "MinLock|MinLock Noteloom for security", nullptr, QStyle::SP_CustomBase,
         "M"},
    };
    for (const Button& b : buttons) {
        QToolButton* button = addButton(S(b.name), b.left, S(b.hint));
        if (b.icon != QStyle::SP_CustomBase)
            button->setIcon(icon(b.icon));
        else
            button->setText(S(b.text));
    }
    // The tray's padlock: the button locks the program into it.
    QToolButton* minLockButton = toolButton(S("btnMinLock"));
    minLockButton->setText(QString());
    minLockButton->setIcon(QIcon(S(":/icons/padlock-32.png")));
    QToolButton* helpButton = toolButton(S("btnHelp"));
    helpButton->setEnabled(true);
    connect(helpButton, &QToolButton::clicked, this, [this, helpButton] {
        m_popupMenuHelp->popup(helpButton->mapToGlobal(QPoint(0, helpButton->height())));
    });

    // The text colour swatch lies over the upper left part of the background swatch.
    m_shapeBackgroundColor = new platform::Shape(m_toolbar);
    m_shapeBackgroundColor->setObjectName(S("shapeBackgroundColor"));
    m_shapeBackgroundColor->setAccessibleName(S("shapeBackgroundColor"));
    m_shapeBackgroundColor->setGeometry(407, 8, SwatchSize, SwatchSize);
    m_shapeBackgroundColor->setToolTip(S("Background"));
    m_shapeBackgroundColor->setStatusTip(S("Change the color of the background"));
    m_shapeFontColor = new platform::Shape(m_toolbar);
    m_shapeFontColor->setObjectName(S("shapeFontColor"));
    m_shapeFontColor->setAccessibleName(S("shapeFontColor"));
    m_shapeFontColor->setGeometry(392, 4, SwatchSize, SwatchSize);
    m_shapeFontColor->setToolTip(S("Text/Foreground"));
    m_shapeFontColor->setStatusTip(S("Change the color of the text"));
    m_shapeFontColor->raise();
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar"));
    // Panel 0 is where the long hints show; the other two keep their place.
    const struct
    {
        int width;
        const char* text;
        bool permanent;
    } panels[] = {
        {300, "", false},
        {65, "1, 1", true},
        {300, "Noteloom v2.01 - a tabbed plain-text editor", true},
    };
    for (const auto& panel : panels) {
        auto* label = new QLabel(QString::fromLatin1(panel.text), bar);
        label->setFixedWidth(panel.width);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(m_statusPanels.size()));
        label->setAccessibleName(label->objectName());
        if (panel.permanent)
            bar->addPermanentWidget(label);
        else
            bar->addWidget(label);
        m_statusPanels.append(label);
    }
}

QLabel* TfrmMain::statusPanel(int index) const
{
    return m_statusPanels.value(index);
}

void TfrmMain::buildTray(std::unique_ptr<tray::TrayShell> shell)
{
    const auto S = [](const char* text) { return QString::fromLatin1(text); };

    // Entry 0 while unlocked, entry 1 (the padlock) while locked.
    m_imageList = new TImageList(this);
    m_imageList->setObjectName(S("ImageList"));
    m_imageList->Add(QPixmap(S(":/icons/noteloom-32.png")));
    m_imageList->Add(QPixmap(S(":/icons/padlock-32.png")));

    m_popupMenuTrayIcon = new QMenu(this);
    m_popupMenuTrayIcon->setObjectName(S("PopupMenuTrayIcon"));
    addItem(m_popupMenuTrayIcon, S("restore"), S("&Open Noteloom"), QKeySequence(), QString());
    addItem(m_popupMenuTrayIcon, S("exit"), S("&Exit"), QKeySequence(), QString());
    m_menus.insert(S("PopupMenuTrayIcon"), m_popupMenuTrayIcon);

    // There from the main window's creation to the end of the program.
    m_trayIcon = new TTrayIcon(this, std::move(shell));
    m_trayIcon->setObjectName(S("TrayIcon"));
    m_trayIcon->SetIcon(QGuiApplication::windowIcon());
    m_trayIcon->SetHintString(S("Noteloom v1.0"));
    m_trayIcon->SetIconSource(TTrayIcon::srcImageList);
    m_trayIcon->SetImageList(m_imageList);
    m_trayIcon->SetPopupMenu(m_popupMenuTrayIcon);
    m_trayIcon->SetVisible(true);

    m_minLock = new tray::MinLock(this, m_pageControl, *m_trayIcon, this);
}

// ---------------------------------------------------------------- wiring

void TfrmMain::wire(const QString& name, const QStringList& buttons, std::function<void()> handler)
{
    QAction* item = action(name);
    item->setEnabled(true);
    const auto run = [this, handler] { guarded(m_dialogs, this, handler); };
    if (item->isCheckable()) {
        // The handlers set the check themselves; undo Qt's own toggle first.
        connect(item, &QAction::triggered, this, [item, run] {
            item->setChecked(!item->isChecked());
            run();
        });
    } else {
        connect(item, &QAction::triggered, this, run);
    }
    for (const QString& name : buttons) {
        QToolButton* button = toolButton(name);
        button->setEnabled(true);
        connect(button, &QToolButton::clicked, this, run);
    }
}

void TfrmMain::wireComponents()
{
    using documents::FileCommands;
    const auto S = [](const char* text) { return QString::fromLatin1(text); };

    m_workspace = new documents::Workspace(
        m_pageControl, [this] { return m_viewOptions->editorDefaults(m_popupMenuRightClick); },
        this);
    connect(m_workspace, &documents::Workspace::caretUpdateRequested, this,
            &TfrmMain::updateCaretPanel);
    connect(m_pageControl, &QTabWidget::currentChanged, this, &TfrmMain::updateCaretPanel);

    m_viewOptions = new editing::ViewOptions(*m_workspace, m_dialogs,
                                             {this, m_toolbar, action(S("optionsWordWrap")),
                                              action(S("viewToolbar")), m_shapeFontColor,
                                              m_shapeBackgroundColor},
                                             this);
    wire(S("optionsWordWrap"), {}, [this] { m_viewOptions->optionsWordWrapClick(); });
    wire(S("optionsFontChange"), {S("btnFont")},
         [this] { m_viewOptions->optionsFontChangeClick(); });
    wire(S("colorsFont"), {}, [this] { m_viewOptions->colorsFontClick(); });
    wire(S("colorsBackground"), {}, [this] { m_viewOptions->colorsBackgroundClick(); });
    wire(S("viewToolbar"), {}, [this] { m_viewOptions->viewToolbarClick(); });
    connect(m_shapeFontColor, &platform::Shape::mouseDown, this,
            [this] { guarded(m_dialogs, this, [this] { m_viewOptions->colorsFontClick(); }); });
    connect(m_shapeBackgroundColor, &platform::Shape::mouseDown, this, [this] {
        guarded(m_dialogs, this, [this] { m_viewOptions->colorsBackgroundClick(); });
    });

    m_recentFiles = new documents::RecentFiles(menu(S("fileReopen")), m_dialogs, this);
    menu(S("fileReopen"))->setEnabled(true);
    connect(m_workspace, &documents::Workspace::fileOpened, m_recentFiles,
            &documents::RecentFiles::AddToFileHistory);
    connect(m_recentFiles, &documents::RecentFiles::reopenRequested, this,
            [this](const QString& path) {
                guarded(m_dialogs, this, [&] { m_workspace->AddEditorTab(path); });
            });

    m_fileCommands = new FileCommands(*m_workspace, *m_recentFiles, m_dialogs, this, this);
    connect(m_workspace, &documents::Workspace::saveDialogFileNameChanged, m_fileCommands,
            &FileCommands::setSaveDialogFileName);
    wire(S("fileNew"), {S("btnNew")}, [this] { m_fileCommands->fileNewClick(); });
    wire(S("fileOpen"), {S("btnOpen")}, [this] { m_fileCommands->fileOpenClick(); });
    wire(S("fileSave"), {S("btnSave")}, [this] { m_fileCommands->fileSaveClick(); });
    wire(S("fileSaveAs"), {}, [this] { m_fileCommands->fileSaveAsClick(); });
    wire(S("fileClose"), {S("btnClose")}, [this] { m_fileCommands->fileCloseClick(); });
    wire(S("fileExit"), {}, [this] { fileExitClick(); });
    // The tray menu's Exit is File > Exit, locked or not.
    wire(S("exit"), {}, [this] { fileExitClick(); });
    wire(S("restore"), {}, [this] { m_minLock->restoreClick(); });
    connect(m_trayIcon, &TTrayIcon::OnLeftBtnDblClick, this,
            [this] { guarded(m_dialogs, this, [this] { m_minLock->TrayIconLeftBtnDblClick(); }); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!WMQueryEndSession())
            manager.cancel();
    });

    m_editCommands = new editing::EditCommands(
        *m_workspace, [this] { return m_windows.replace && m_windows.replace->isVisible(); }, this);
    m_editCommands->setItems(
        {action(S("editCut")), action(S("editCopy")), action(S("editPaste"))},
        {action(S("rightclickCut")), action(S("rightclickCopy")), action(S("rightclickPaste"))});
    connect(m_editCommands, &editing::EditCommands::caretMoved, this, &TfrmMain::updateCaretPanel);
    wire(S("editUndo"), {S("btnUndo")}, [this] { m_editCommands->editUndoClick(); });
    wire(S("editCut"), {S("btnCut")}, [this] { m_editCommands->editCutClick(); });
    wire(S("editCopy"), {S("btnCopy")}, [this] { m_editCommands->editCopyClick(); });
    wire(S("editPaste"), {S("btnPaste")}, [this] { m_editCommands->editPasteClick(); });
    wire(S("editSelectAll"), {}, [this] { m_editCommands->editSelectAllClick(); });
    wire(S("rightclickCut"), {}, [this] { m_editCommands->editCutClick(); });
    wire(S("rightclickCopy"), {}, [this] { m_editCommands->editCopyClick(); });
    wire(S("rightclickPaste"), {}, [this] { m_editCommands->editPasteClick(); });
    connect(menu(S("edit")), &QMenu::aboutToShow, m_editCommands,
            &editing::EditCommands::editClick);
    connect(m_popupMenuRightClick, &QMenu::aboutToShow, m_editCommands,
            &editing::EditCommands::PopupMenuRightClickPopup);

    wire(S("toolsCleanup"), {}, [this] { tools::toolsCleanupClick(*m_workspace, m_dialogs); });
    menu(S("toolsWordCount"))->setEnabled(true);
    wire(S("wordcount5Letters"), {},
         [this] { tools::wordcount5LettersClick(*m_workspace, m_dialogs); });
    wire(S("wordcountEachWord"), {},
         [this] { tools::wordcountEachWordClick(*m_workspace, m_dialogs); });
    wire(S("programmingLinesOfCode"), {},
         [this] { tools::programmingLinesOfCodeClick(*m_workspace, m_dialogs); });
    wire(S("programmingHTMLSkeleton"), {},
         [this] { tools::programmingHTMLSkeletonClick(*m_workspace, m_dialogs); });
    wire(S("programmingWebReadyCode"), {},
         [this] { tools::programmingWebReadyCodeClick(*m_workspace, m_dialogs); });

    // The six insertions, from the Insert menu and from the date and time
    // button's pop-up alike; the three submenus carry the keys but no command.
    m_dateTime = std::make_unique<tools::DateTimeInsertion>(*m_workspace);
    const struct
    {
        const char* menuItem;
        const char* popupItem;
        void (tools::DateTimeInsertion::*handler)();
    } insertions[] = {
        {"dateShort", "Short1", &tools::DateTimeInsertion::insertDateClick},
        {"dateLong", "Long1", &tools::DateTimeInsertion::dateLongClick},
        {"timeShort", "Short2", &tools::DateTimeInsertion::insertTimeClick},
        {"timeLong", "Long2", &tools::DateTimeInsertion::timeLongClick},
        {"dateandtimeShort", "Short3", &tools::DateTimeInsertion::dateandtimeShortClick},
        {"dateandtimeLong", "Long3", &tools::DateTimeInsertion::dateandtimeLongClick},
    };
    for (const auto& insertion : insertions) {
        const auto handler = insertion.handler;
        for (const char* name : {insertion.menuItem, insertion.popupItem})
            wire(S(name), {}, [this, handler] { (m_dateTime.get()->*handler)(); });
    }
    for (const char* sub :
         {"insertDate", "insertTime", "insertDateAndTime", "Date", "Time", "DateAndTime"})
        menu(S(sub))->setEnabled(true);
    QToolButton* dateAndTime = toolButton(S("btnDateAndTime"));
    dateAndTime->setEnabled(true);
    connect(dateAndTime, &QToolButton::clicked, this, &TfrmMain::btnDateAndTimeClick);

    // Every item's key, served by one place; the Edit items grey first.
    m_menuShortcuts = new platform::MenuShortcuts(this);
    for (QAction* item : std::as_const(m_actions)) {
        const bool inEdit = item->associatedObjects().contains(menu(S("edit")));
        m_menuShortcuts->add(item,
                             inEdit ? std::function<void()>([this] { m_editCommands->editClick(); })
                                    : std::function<void()>());
    }
    for (QMenu* sub : std::as_const(m_menus))
        m_menuShortcuts->add(sub->menuAction());
}

void TfrmMain::btnDateAndTimeClick()
{
    // At the button's right edge and one pixel below its top, counted in the
    // main window's client area although the button sits on the toolbar, which
    // lies two pixels lower: the menu opens one pixel above the button.
    const QToolButton* button = toolButton(QStringLiteral("btnDateAndTime"));
    const QPoint clientPoint(button->x() + ButtonSize, button->y() + 1);
    menu(QStringLiteral("PopupMenuDateAndTime"))->popup(centralWidget()->mapToGlobal(clientPoint));
}

// ---------------------------------------------------------------- start-up

void TfrmMain::FormCreate(const QStringList& arguments)
{
    m_minLock->installApplicationHooks();
    // Swallows every failure of its own: start-up goes on regardless.
    app::registerTxtAssociation();
    m_fileCommands->setInitialDirectory(m_settings.read(keys::CurrentDirectory));
    // Loaded before the first tab: a command-line file is then added while the
    // loaded entries still carry their keys.
    m_recentFiles->load(m_settings.readSectionValues(keys::FileHistorySection));

    // The appearance the first editor takes and every later one copies.
    QFont font(m_settings.read(keys::FontName));
    font.setPointSize(std::max(1, m_settings.read(keys::FontSize)));
    font.setBold(m_settings.read(keys::FontBold) != 0);
    font.setItalic(m_settings.read(keys::FontItalic) != 0);
    m_viewOptions->setInitial(font, m_settings.read(keys::FontColor),
                              m_settings.read(keys::BackgroundColor),
                              m_settings.read(keys::WordWrap), m_settings.read(keys::ToolbarShown));

    // The first tab: the command-line file, or "Untitled1". A file that cannot be
    // read is reported and the program comes up with an untitled tab instead.
    const QString path = arguments.value(0);
    if (path.isEmpty() || !guarded(m_dialogs, this, [&] { m_workspace->AddEditorTab(path); }))
        m_workspace->AddEditorTab(QString());

    m_recentFiles->RebuildReopenMenu();

    // The design bounds stay behind a maximised window for when it is restored.
    if (m_settings.read(keys::IsMaximized)) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        move(m_settings.read(keys::WindowLeft), m_settings.read(keys::WindowTop));
        resize(m_settings.read(keys::WindowWidth), m_settings.read(keys::WindowHeight));
    }
    updateCaretPanel();
}

// ---------------------------------------------------------------- commands

void TfrmMain::updateCaretPanel()
{
    if (platform::RichEdit* editor = m_workspace->activeEditor())
        m_statusPanels.at(1)->setText(documents::caretPositionText(*editor));
}

void TfrmMain::showInformationWindow(QDialog* window)
{
    if (!window)
        return;
    platform::centerOnWindow(window, this);
    m_dialogs.execModal(*window);
}

void TfrmMain::RestoreFromTray()
{
    m_minLock->RestoreFromTray();
}

void TfrmMain::WMOpenRequest()
{
    guarded(m_dialogs, this, [this] {
        RestoreFromTray();
        // Exit may have run from the tray menu while the unlock prompt was open.
        if (m_exited)
            return;
        const QString path = m_settings.read(keys::FileToOpen);
        m_settings.write(keys::FileToOpen, QString());
        if (!path.isEmpty())
            m_workspace->OpenFileByPath(path);
    });
}

bool TfrmMain::fileExitClick()
{
    for (int i = 0; i < m_pageControl->count(); ++i) {
        if (!m_workspace->Editors().at(i)->isModified())
            continue;
        m_pageControl->setCurrentIndex(i);
        const auto answer = m_dialogs.messageBox(
            this,
            QStringLiteral("File ") + m_workspace->FileNames().at(i) +
                QStringLiteral(" has been modified.  Would you like to save changes?"),
            QStringLiteral("File Has Changed"), platform::Dialogs::Buttons::YesNoCancel,
            platform::Dialogs::Icon::None);
        if (answer == platform::Dialogs::Answer::Yes)
            m_fileCommands->fileSaveClick();
        else if (answer != platform::Dialogs::Answer::No)
            return false;
    }
    writeSettingsAtExit();
    m_workspace->destroyAll();
    m_exited = true;
    // No command may reach the missing documents before the loop ends.
    setEnabled(false);
    QCoreApplication::quit();
    return true;
}

void TfrmMain::writeSettingsAtExit()
{
    // Font, colours and word wrap come from the first tab's editor, whatever tab
    // is active. A colour still equal to the stored one is written as stored, so
    // a desktop palette colour stays one.
    const platform::RichEdit* first = m_workspace->Editors().constFirst();
    m_settings.write(keys::FontColor, m_viewOptions->textColorValue(first->textColor()));
    m_settings.write(keys::BackgroundColor,
                     m_viewOptions->backgroundValue(first->backgroundColor()));

    m_settings.write(keys::CurrentDirectory, QDir::currentPath().left(259));

    const QStringList& history = m_recentFiles->FileHistory();
    for (int n = 1; n <= keys::FileHistoryKeys; ++n)
        m_settings.ini().writeString(keys::FileHistorySection.toString(),
                                     QStringLiteral("File%1").arg(n), history.value(n - 1));

    m_settings.write(keys::IsMaximized, isMaximized());
    m_settings.write(keys::WindowLeft, x());
    m_settings.write(keys::WindowTop, y());
    m_settings.write(keys::WindowWidth, width());
    m_settings.write(keys::WindowHeight, height());

    const QFont font = first->editorFont();
    m_settings.write(keys::FontName, font.family());
    m_settings.write(keys::FontSize, font.pointSize());
    m_settings.write(keys::FontBold, font.bold() ? 1 : 0);
    m_settings.write(keys::FontItalic, font.italic() ? 1 : 0);

    m_settings.write(keys::WordWrap, first->wordWrap());
    m_settings.write(keys::ToolbarShown, !m_toolbar->isHidden());
}

bool TfrmMain::WMQueryEndSession()
{
    // A Cancel in one of Exit's questions still lets the session end.
    return guarded(m_dialogs, this, [this] { fileExitClick(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Once Exit has run, the application's quit closes every window and gives
    // up on one that refuses: a window minimised instead of hidden would keep
    // the program running without its documents.
    bool canClose = m_exited;
    if (!canClose)
        guarded(m_dialogs, this, [&] { m_minLock->FormCloseQuery(canClose); });
    event->setAccepted(canClose);
}
