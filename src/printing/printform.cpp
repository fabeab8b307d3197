// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/printform.h"

#include "documents/Workspace.h"
#include "platform/BusyCursor.h"
#include "platform/ButtonKeys.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/Shape.h"
#include "platform/WindowPlacement.h"
#include "printing/PrintJob.h"
#include "printing/PrintTarget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

#include <limits>
#include <optional>

namespace printing {

namespace {

// A job that takes longer than this shows its progress, with a way to stop it.
constexpr qint64 ShowProgressAfterMs = 400;

// pagesDone counts finished pages, so the page now printing is one more: 0 gives "Printing page
// 1." and 3 gives "Printing page 4."
QString progressText(int pagesDone)
{
    return QStringLiteral("Printing page %1.\n\nCancel stops the job after this page; pages "
                          "already handed to the printer may still be printed.")
        .arg(pagesDone + 1);
}

QLabel* label(const QString& caption, QWidget* parent, const QRect& geometry)
{
    // The label is parented to parent, which owns and deletes it. Its caption doubles as its
    // accessible name.
    auto* result = new QLabel(caption, parent);
    result->setGeometry(geometry);
    result->setAccessibleName(caption);
    return result;
}

} // namespace

TfrmPrint::TfrmPrint(documents::Workspace& workspace, platform::Dialogs& dialogs,
                     printing::PrintTarget& printTarget, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_workspace(workspace), m_dialogs(dialogs), m_printTarget(printTarget),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print"));
    // Hiding it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Every child below is placed by hand in fixed pixel geometry, so the window's size and the
    // widgets' rectangles must be changed together.
    setFixedSize(339, 257);

    auto* colors = new QGroupBox(QStringLiteral("Colors"), this);
    colors->setAccessibleName(colors->title());
    colors->setGeometry(16, 16, 305, 121);
    label(QStringLiteral("Text Color:"), colors, QRect(12, 28, 64, 17));
    shapeColor = new platform::Shape(colors);
    shapeColor->setObjectName(QStringLiteral("shapeColor"));
    shapeColor->setGeometry(80, 20, 33, 33);
    shapeColor->setToolTip(QStringLiteral("Text Color"));
    shapeColor->setAccessibleName(shapeColor->toolTip());
    label(QStringLiteral("Background Color:"), colors, QRect(136, 28, 112, 17));
    Shape1 = new platform::Shape(colors);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(256, 20, 33, 33);
    Shape1->setBrushColor(Qt::white);
    Shape1->setAccessibleName(QStringLiteral("Background Color"));
    // Only the text colour swatch reacts to the mouse. This one just shows white and lets clicks
    // pass through.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel* note = label(QStringLiteral("Please note:  You cannot change the background color when "
                                        "printing.  It will always be white."),
                         colors, QRect(12, 68, 281, 40));
    note->setWordWrap(true);

    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnSetup = new QPushButton(QStringLiteral("Page Setup"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The handler is captured as a member-function pointer, so one lambda serves all three
    // buttons. Each click runs its handler through platform::guarded with m_dialogs and this
    // window.
    const auto wire = [this](QPushButton* button, void (TfrmPrint::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] {
            platform::guarded(m_dialogs, this, [&] { (this->*handler)(); });
        });
    };
    int top = 152;
    // The buttons are stacked 32 px apart from top 152, at 152, 184 and 216, in the order Print,
    // Page Setup, Cancel.
    for (QPushButton* button : {btnPrint, btnSetup, btnCancel}) {
        button->setGeometry(248, top, 75, 25);
        top += 32;
        platform::pressOnlyWhenFocused(button);
    }
    wire(btnPrint, &TfrmPrint::btnPrintClick);
    wire(btnSetup, &TfrmPrint::btnSetupClick);
    wire(btnCancel, &TfrmPrint::btnCancelClick);

    // Made after the buttons: the tab order follows the order of making, and
    // Print comes first.
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    options->setAccessibleName(options->title());
    options->setGeometry(16, 152, 217, 81);
    QLabel* rangeLabel = label(QStringLiteral("Print Range:"), options, QRect(12, 24, 80, 17));
    boxPrintRange = new QListWidget(options);
    boxPrintRange->setObjectName(QStringLiteral("boxPrintRange"));
    boxPrintRange->setGeometry(104, 24, 97, 33);
    boxPrintRange->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row 0 is the whole text and row 1 the selection. btnPrintClick depends on this order when it
    // reads currentRow().
    boxPrintRange->addItems({QStringLiteral("Entire Text"), QStringLiteral("Selected Area")});
    rangeLabel->setBuddy(boxPrintRange);
    // Pressing the swatch with any mouse button opens the colour dialog. The button itself is
    // ignored.
    connect(shapeColor, &platform::Shape::mouseDown, this, [this](Qt::MouseButton button) {
        platform::guarded(m_dialogs, this, [&] { shapeColorMouseDown(button); });
    });
}

void TfrmPrint::showFromCommand()
{
    // Only an opening resets the choices.
    platform::showModeless(this, m_mainWindow, [this] { FormShow(); });
}

void TfrmPrint::setPrintColor(const QColor& color)
{
    m_printColor = color;
    shapeColor->setBrushColor(color);
}

void TfrmPrint::FormShow()
{
    // Each opening resets the range to the whole text and takes the active editor's text colour.
    // With no active editor, the last print colour stays.
    boxPrintRange->setCurrentRow(0);
    if (const platform::RichEdit* editor = m_workspace.activeEditor())
        setPrintColor(editor->textColor());
}

void TfrmPrint::shapeColorMouseDown(Qt::MouseButton)
{
    // An empty optional, as when the dialog is cancelled, leaves the colour as it was.
    const std::optional<QColor> color = m_dialogs.colorDialog(this, m_printColor);
    if (color)
        setPrintColor(*color);
}

void TfrmPrint::btnSetupClick()
{
    // The dialog edits the target's own printer, so its choices carry over to every later job.
    // Asking for the printer can throw PlatformError when there is none.
    m_dialogs.printerSetup(this, m_printTarget.printer());
}

void TfrmPrint::btnCancelClick()
{
    hide();
}

QString TfrmPrint::jobTitle() const
{
    // The file name part is used for a saved document. An untitled one has an empty path and falls
    // back to its tab caption.
    const QString path = m_workspace.activeFileName();
    if (!path.isEmpty())
        return documents::Workspace::fileNamePart(path);
    return m_workspace.caption(m_workspace.activeIndex());
}

void TfrmPrint::btnPrintClick()
{
    platform::RichEdit* editor = m_workspace.activeEditor();
    if (!editor)
        return;
    if (boxPrintRange->selectedItems().isEmpty()) {
        m_dialogs.messageBox(this, QStringLiteral("You must select a print range before printing."),
                             QStringLiteral("Oops!"), platform::Dialogs::Buttons::Ok,
                             platform::Dialogs::Icon::None);
        return;
    }
    // The progress callback runs the event loop between pages, so a second click could re-enter
    // here while a job is running. This flag turns that click away.
    if (m_printing)
        return;
    m_printing = true;
    // The flag is cleared on every way out, including an exception from printText.
    const auto done = qScopeGuard([this] { m_printing = false; });
    // A whole long document takes a while to lay out and print: the hourglass
    // until the progress shows, and the event loop runs between pages.
    std::optional<platform::BusyCursor> busy(std::in_place);
    const QString text = boxPrintRange->currentRow() == 0 ? editor->text() : editor->selText();
    const QFont font = editor->editorFont();
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("printProgress"));
    progress.setWindowTitle(QStringLiteral("Print"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // A range of 0 to 0 makes the dialog show a busy indicator, since the page count is not known
    // beforehand. The huge minimum duration keeps the dialog from ever showing itself; only the
    // callback shows it.
    progress.setRange(0, 0);
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    progress.setLabelText(progressText(0));
    QElapsedTimer clock;
    clock.start();
    // The callback runs after each full page. The page count printText returns is not used.
    printing::printText(
        m_printTarget.startJob(jobTitle()), text, font, m_printColor, [&](int pagesDone) {
            progress.setLabelText(progressText(pagesDone));
            // The dialog appears only once a page finishes at least 400 ms after the start, and
            // the hourglass is dropped first, so the two never show together.
            if (!progress.isVisible() && clock.elapsed() >= ShowProgressAfterMs) {
                busy.reset();
                progress.show();
            }
            // Until the modal progress shows, the user's input waits, so
            // nothing can start a second job or close a window meanwhile.
            QCoreApplication::processEvents(
                progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
            // Cancel makes this return false, which ends the job after the pages already drawn.
            return !progress.wasCanceled();
        });
    // This is reached only when printText returns. If it throws, the exception leaves here and the
    // window stays shown.
    hide();
}

} // namespace printing
