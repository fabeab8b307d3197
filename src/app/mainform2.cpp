// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainform2.h"
#include "Version.h"

#include "app/CommandRunner.h"
#include "app/Commands.h"
#include "app/CommandWidgets.h"
#include "app/FileAssociation.h"
#include "app/HandOff.h"
#include "app/WindowState.h"
#include "documents/CaretIndicator.h"
#include "documents/DiskChanges.h"
#include "documents/FileCommands.h"
#include "documents/RecentFiles.h"
#include "documents/RecoveryStore.h"
#include "documents/Workspace.h"
#include "editing/EditCommands.h"
#include "editing/gotoform.h"
#include "editing/replaceform.h"
#include "editing/ViewOptions.h"
#include "info/aboutform.h"
#include "info/readmeform.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/Shape.h"
#include "platform/SingleInstance.h"
#include "platform/WindowPlacement.h"
#include "printing/printform.h"
#include "printing/PrintTarget.h"
#include "settings/Settings.h"
#include "tools/DateTimeCommands.h"
#include "tray/MinLock.h"
#include "tray/minlockpasswordform.h"
#include "tray/Trayicon.h"
#include "tray/TrayShell.h"
#include "tray/unlockform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QSessionManager>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

using platform::guarded;

namespace {

constexpr int ToolbarHeight = 39;
constexpr int SwatchSize = 27;

} // namespace

TfrmMain::TfrmMain(platform::Dialogs& dialogs, settings::SettingsFile& settings,
                   const QStringList& arguments, Seams seams, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_settings(settings)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(noteloom::ProductTitle.toString());
    setGeometry(205, 150, 677, 506);

    buildLayout();
    m_commands = std::make_unique<CommandWidgets>(*this, *m_toolbar);
    m_runner = new CommandRunner(m_dialogs, this);
    m_handOff = new HandOff(
        *m_runner, m_dialogs, m_settings, this, [this] { RestoreFromTray(); },
        [this](const QString& path) { m_workspace->OpenFileByPath(path); });
    buildSwatches();
    buildStatusBar();
    buildTray(std::move(seams.trayShell));
    createComponents();
    createSafetyNet();
    wireCommands();

    m_messageWindow = new platform::MessageWindow(WindowClassName.toString(), this);
    connect(m_messageWindow, &platform::MessageWindow::messageReceived, this,
            [this](quint32 message) {
                if (message == WM_OPENREQUEST)
                    WMOpenRequest();
            });
    m_messageWindow->listen();

    FormCreate(arguments);
    createSecondaryWindows(seams);
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------- make-up

void TfrmMain::buildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bevel = new QFrame(central);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(2);
    layout->addWidget(bevel);
    m_toolbar = new QWidget(central);
    m_toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_toolbar->setAccessibleName(QStringLiteral("Toolbar"));
    m_toolbar->setFixedHeight(ToolbarHeight);
    layout->addWidget(m_toolbar);
    m_pageControl = new QTabWidget(central);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->setAccessibleName(QStringLiteral("Documents"));
    layout->addWidget(m_pageControl, 1);
    setCentralWidget(central);
}

QAction* TfrmMain::action(const QString& name) const
{
    return m_commands->action(name);
}

QMenu* TfrmMain::menu(const QString& name) const
{
    return m_commands->menu(name);
}

QToolButton* TfrmMain::toolButton(const QString& name) const
{
    return m_commands->toolButton(name);
}

void TfrmMain::buildSwatches()
{
    const auto swatch = [this](const QString& name, QPoint place, const QString& tip,
                               const QString& hint) {
        auto* shape = new platform::Shape(m_toolbar);
        shape->setObjectName(name);
        shape->setGeometry(QRect(place, QSize(SwatchSize, SwatchSize)));
        shape->setToolTip(tip);
        shape->setAccessibleName(tip);
        shape->setStatusTip(hint);
        return shape;
    };
    // The text colour swatch lies over the upper left part of the background swatch.
    m_shapeBackgroundColor =
        swatch(QStringLiteral("shapeBackgroundColor"), QPoint(407, 8), QStringLiteral("Background"),
               QStringLiteral("Change the color of the background"));
    m_shapeFontColor =
        swatch(QStringLiteral("shapeFontColor"), QPoint(392, 4), QStringLiteral("Text/Foreground"),
               QStringLiteral("Change the color of the text"));
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar"));
    // Panel 0 is where the long hints show; the other two keep their place.
    const struct
    {
        int width;
        QString text;
        bool permanent;
    } panels[] = {
        {300, QString(), false},
        {65, QStringLiteral("1, 1"), true},
        {300, noteloom::ProductTitle + QStringLiteral(" - a tabbed plain-text editor"), true},
    };
    for (const auto& panel : panels) {
        auto* label = new QLabel(panel.text, bar);
        label->setFixedWidth(panel.width);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(m_statusPanels.size()));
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
    // Entry 0 while unlocked, entry 1 (the padlock) while locked.
    m_imageList = new tray::TImageList(this);
    m_imageList->setObjectName(QStringLiteral("ImageList"));
    m_imageList->Add(QPixmap(QStringLiteral(":/icons/noteloom-32.png")));
    m_imageList->Add(QPixmap(QStringLiteral(":/icons/padlock-32.png")));

    // There from the main window's creation to the end of the program.
    m_trayIcon = new tray::TTrayIcon(this, shell ? std::move(shell) : tray::makeSystemTrayShell());
    m_trayIcon->setObjectName(QStringLiteral("TrayIcon"));
    m_trayIcon->SetIcon(QGuiApplication::windowIcon());
    m_trayIcon->SetHintString(QStringLiteral("Noteloom v1.0"));
    m_trayIcon->SetIconSource(tray::TTrayIcon::srcImageList);
    m_trayIcon->SetImageList(m_imageList);
    m_trayIcon->SetPopupMenu(m_commands->known().trayMenu);
    m_trayIcon->SetVisible(true);

    m_minLock = new tray::MinLock(this, m_pageControl, *m_trayIcon, this);
    connect(m_minLock, &tray::MinLock::lockChanged, this, &TfrmMain::minLockChanged);
}

// ---------------------------------------------------------------- components

void TfrmMain::createComponents()
{
    const KnownWidgets& known = m_commands->known();
    QMenu* rightClick = known.rightClick;
    m_workspace = new documents::Workspace(
        m_pageControl, [this, rightClick] { return m_viewOptions->editorDefaults(rightClick); },
        this);
    m_caretPanel = new documents::CaretPanel(*m_workspace, m_statusPanels.at(1), this);
    connect(m_pageControl, &QTabWidget::currentChanged, m_caretPanel,
            &documents::CaretPanel::update);

    m_viewOptions = new editing::ViewOptions(*m_workspace, m_dialogs, this, this);
    QAction* wordWrap = known.wordWrap;
    QAction* toolbarCheck = known.toolbarShown;
    connect(m_viewOptions, &editing::ViewOptions::wordWrapCheckChanged, wordWrap,
            &QAction::setChecked);
    connect(m_viewOptions, &editing::ViewOptions::toolbarShownChanged, this,
            [this, toolbarCheck](bool shown) {
                toolbarCheck->setChecked(shown);
                m_toolbar->setVisible(shown);
            });
    connect(m_viewOptions, &editing::ViewOptions::fontSwatchChanged, m_shapeFontColor,
            &platform::Shape::setBrushColor);
    connect(m_viewOptions, &editing::ViewOptions::backgroundSwatchChanged, m_shapeBackgroundColor,
            &platform::Shape::setBrushColor);
    connect(m_shapeFontColor, &platform::Shape::mouseDown, this,
            [this] { runCommand([this] { m_viewOptions->colorsFontClick(); }); });
    connect(m_shapeBackgroundColor, &platform::Shape::mouseDown, this,
            [this] { runCommand([this] { m_viewOptions->colorsBackgroundClick(); }); });

    QMenu* reopen = known.reopen;
    m_recentFiles = new documents::RecentFiles(reopen, m_dialogs, this);
    connect(m_workspace, &documents::Workspace::fileOpened, m_recentFiles,
            &documents::RecentFiles::AddToFileHistory);
    connect(m_recentFiles, &documents::RecentFiles::reopenRequested, this,
            [this](const QString& path) { runCommand([&] { m_workspace->AddEditorTab(path); }); });

    m_diskChanges = new documents::DiskChanges(*m_workspace, this);
    m_fileCommands = new documents::FileCommands(*m_workspace, *m_recentFiles, *m_diskChanges,
                                                 m_dialogs, this, this);
    connect(m_workspace, &documents::Workspace::saveDialogFileNameChanged, m_fileCommands,
            &documents::FileCommands::setSaveDialogFileName);

    m_editCommands = new editing::EditCommands(
        *m_workspace, [this] { return m_frmReplace && m_frmReplace->isVisible(); }, this);
    m_editCommands->setItems({known.editCut, known.editCopy, known.editPaste},
                             {known.rightClickCut, known.rightClickCopy, known.rightClickPaste});
    connect(m_editCommands, &editing::EditCommands::caretMoved, m_caretPanel,
            &documents::CaretPanel::update);
    connect(known.edit, &QMenu::aboutToShow, m_editCommands, &editing::EditCommands::editClick);
    connect(rightClick, &QMenu::aboutToShow, m_editCommands,
            &editing::EditCommands::PopupMenuRightClickPopup);

    m_dateTime = std::make_unique<tools::DateTimeInsertion>(*m_workspace);

    connect(m_trayIcon, &tray::TTrayIcon::OnLeftBtnDblClick, this,
            [this] { runCommand([this] { m_minLock->TrayIconLeftBtnDblClick(); }); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        bool interacting = false;
        const bool mayEnd = WMQueryEndSession([&] {
            interacting = manager.allowsInteraction();
            return interacting;
        });
        if (interacting)
            manager.release();
        if (!mayEnd)
            manager.cancel();
    });
}

void TfrmMain::wireCommands()
{
    m_commands->wire(
        [this](Command::Handler handler) {
            // A key pressed while a start-up error box is open comes before
            // the secondary windows exist: it does nothing.
            if (m_components)
                runCommand([&] { handler(*m_components); });
        },
        [this] { m_editCommands->editClick(); });
}

void TfrmMain::minLockChanged(bool locked)
{
    m_runner->setLocked(locked);
    m_editCommands->setLocked(locked);
    m_workspace->setConcealed(locked);
    m_recentFiles->setLocked(locked);
    m_caretPanel->setConcealed(locked);
    // Disabling the control that holds the focus would pass the focus on to
    // the next one, an editor perhaps, as if the user had entered it.
    if (locked && focusWidget())
        focusWidget()->clearFocus();
    // The swatches, and the secondary windows, which are hidden now: nothing
    // of them answers until the lock is lifted. The unlock prompt stays.
    m_commands->setLocked(locked, {m_shapeFontColor, m_shapeBackgroundColor, m_frmAbout.get(),
                                   m_frmGoto.get(), m_frmPrint.get(), m_frmReadMe.get(),
                                   m_frmReplace.get(), m_frmMinLockPassword.get()});
    // Back from the lock, the keys go to the document again.
    if (!locked)
        if (platform::RichEdit* editor = m_workspace->activeEditor())
            editor->setFocus();
}

void TfrmMain::createSecondaryWindows(Seams& seams)
{
    if (!seams.printer)
        m_systemPrinter = std::make_unique<printing::SystemPrinter>();
    printing::PrintTarget& printer = seams.printer ? *seams.printer : *m_systemPrinter;
    const std::function<platform::RichEdit*()> activeEditor = [this] {
        return m_workspace->activeEditor();
    };

    m_frmAbout = std::make_unique<info::TfrmAbout>(this);
    m_frmGoto = std::make_unique<editing::TfrmGoto>(m_dialogs, activeEditor, this);
    m_frmPrint = std::make_unique<printing::TfrmPrint>(*m_workspace, m_dialogs, printer, this);
    m_frmReadMe = std::make_unique<info::TfrmReadMe>(this);
    m_frmReplace = std::make_unique<editing::TfrmReplace>(m_dialogs, activeEditor, this);
    m_frmUnlock = std::make_unique<tray::TfrmUnlock>(
        m_dialogs, tray::minLockPasswordSetting(m_settings), this);
    m_frmMinLockPassword = std::make_unique<tray::TfrmMinLockPassword>(
        m_dialogs, tray::minLockPasswordSetting(m_settings), this, seams.passwordIterations);

    // The modeless windows that hide with the main window and come back with it.
    m_minLock->setModelessWindows({m_frmReplace.get(), m_frmPrint.get()});
    m_minLock->setUnlockForm(m_frmUnlock.get());

    m_components.reset(new Components{
        .workspace = *m_workspace,
        .dialogs = m_dialogs,
        .files = *m_fileCommands,
        .edit = *m_editCommands,
        .view = *m_viewOptions,
        .dateTime = *m_dateTime,
        .minLock = *m_minLock,
        .print = *m_frmPrint,
        .replace = *m_frmReplace,
        .go = *m_frmGoto,
        .password = *m_frmMinLockPassword,
        .exit = [this] { fileExitClick(); },
        .showReadMe = [this] { showInformationWindow(*m_frmReadMe); },
        .showAbout = [this] { showInformationWindow(*m_frmAbout); },
        .popUpDateAndTime =
            [this] {
                popUpAtButton(m_commands->known().dateAndTimeButton,
                              m_commands->known().dateAndTimePopup);
            },
        .popUpHelp =
            [this] {
                popUpAtButton(m_commands->known().helpButton, m_commands->known().helpPopup);
            },
    });
}

void TfrmMain::popUpAtButton(const QToolButton* button, QMenu* menu)
{
    // At the button's right edge and one pixel below its top, counted in the
    // main window's client area although the button sits on the toolbar, which
    // lies two pixels lower: the menu opens one pixel above the button.
    const QPoint clientPoint(button->x() + ToolButtonSize, button->y() + 1);
    menu->popup(centralWidget()->mapToGlobal(clientPoint));
}

// ---------------------------------------------------------------- start-up

void TfrmMain::FormCreate(const QStringList& arguments)
{
    m_minLock->installApplicationHooks();
    // Swallows every failure of its own: start-up goes on regardless.
    registerTxtAssociation();
    m_fileCommands->loadSettings(m_settings);
    // Loaded before the first tab: a command-line file is then added while the
    // loaded entries still carry their keys.
    m_recentFiles->loadSettings(m_settings);
    // The appearance the first editor takes and every later one copies.
    m_viewOptions->loadSettings(m_settings);

    // The first tab: the command-line file, or "Untitled1". A file that cannot be
    // read is reported and the program comes up with an untitled tab instead.
    const QString path = arguments.value(0);
    if (path.isEmpty() || !guarded(m_dialogs, this, [&] { m_workspace->AddEditorTab(path); }))
        m_workspace->AddEditorTab(QString());

    m_recentFiles->RebuildReopenMenu();
    loadWindowState(*this, m_settings);
    m_caretPanel->update();
    // Typing goes into the document from the first key.
    m_workspace->activeEditor()->setFocus();
}

// ---------------------------------------------------------------- commands

void TfrmMain::showInformationWindow(QDialog& window)
{
    platform::centerOnWindow(&window, this);
    m_dialogs.execModal(window);
}

void TfrmMain::RestoreFromTray()
{
    m_minLock->RestoreFromTray();
}

void TfrmMain::runCommand(const std::function<void()>& command)
{
    m_runner->run(command);
}

void TfrmMain::WMOpenRequest()
{
    m_handOff->openRequest();
}

bool TfrmMain::fileExitClick()
{
    // Exit's questions about changed documents (Save As anywhere, or No that
    // throws the work away) are the owner's alone: while locked, the password
    // comes first, and Cancel leaves everything as it was.
    if (m_minLock->MinLocked() && m_workspace->anyModified() && !m_minLock->unlockForExit())
        return false;
    if (!m_fileCommands->fileExitQuery())
        return false;
    writeSettingsAtExit();
    m_workspace->destroyAll();
    m_exited = true;
    m_runner->stop();
    // No command may reach the missing documents before the loop ends.
    setEnabled(false);
    QCoreApplication::quit();
    return true;
}

void TfrmMain::writeSettingsAtExit()
{
    // The order in which Exit writes the keys.
    m_viewOptions->saveColors(m_settings);
    m_fileCommands->saveSettings(m_settings);
    m_recentFiles->saveSettings(m_settings);
    saveWindowState(*this, m_settings);
    m_viewOptions->saveFont(m_settings);
    m_viewOptions->saveWordWrapAndToolbar(m_settings);
}

bool TfrmMain::WMQueryEndSession(const std::function<bool()>& allowsInteraction)
{
    // The program is not ended from here: the session manager ends it once
    // every program has agreed, and may still call the end off. A Cancel, a
    // cancelled Save As or a failed save refuses the end.
    bool mayEnd = false;
    runCommand([&] {
        const bool modified = m_workspace->anyModified();
        // Locked: no question may show over the locked documents, and their
        // unsaved work is not dropped either.
        if (modified && m_minLock->MinLocked())
            return;
        // Unsaved work is never dropped without the user's answer.
        if (modified && !allowsInteraction())
            return;
        if (!m_fileCommands->fileExitQuery())
            return;
        writeSettingsAtExit();
        mayEnd = true;
    });
    return mayEnd;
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

// ---------------------------------------------------------------- safety net

void TfrmMain::createSafetyNet()
{
    // Files changed by other programs are asked about when the window comes
    // back, never under a running command, a dialog or the lock: the check
    // waits for them to end.
    const auto checkDisk = [this] {
        m_runner->post(QStringLiteral("diskCheck"), [this] { m_fileCommands->checkDiskChanges(); });
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, m_diskChanges,
            [checkDisk](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    checkDisk();
            });
    connect(m_diskChanges, &documents::DiskChanges::checkWanted, this, [this, checkDisk] {
        if (isActiveWindow())
            checkDisk();
    });

    m_recovery =
        new documents::RecoveryStore(*m_workspace, documents::RecoveryStore::defaultFolder(), this);
    connect(m_fileCommands, &documents::FileCommands::changesDiscarded, m_recovery,
            &documents::RecoveryStore::discard);
}

void TfrmMain::offerRecovery()
{
    runCommand([this] { m_recovery->offerRestore(m_dialogs, this); });
}

} // namespace app
