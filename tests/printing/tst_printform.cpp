// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestMain.h"

#include "documents/Workspace.h"
#include "PdfProbe.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/Shape.h"
#include "printing/printform.h"
#include "printing/PrintTarget.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using Buttons = platform::Dialogs::Buttons;
using Icon = platform::Dialogs::Icon;

// Each test gets a fresh tab window, workspace, PDF target and print form from init, drives the
// form through its named controls and the scripted dialogs, then reads the written PDF back with
// pdfprobe.
class PrintFormTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A new numbered file per test inside the shared temporary folder, so a check that no file was
    // written is not fooled by output from an earlier test.
    QString m_pdf;
    // Reset in init; tests queue colours and printer-setup handlers here beforehand and read back
    // the recorded message boxes and colour-dialog calls afterwards.
    testsupport::ScriptedDialogs m_dialogs;
    std::unique_ptr<QTabWidget> m_main;
    // Never deleted by this class; init creates a new one for every test and passes m_main to it.
    documents::Workspace* m_workspace = nullptr;
    // The form holds a reference to this target, so the target must outlive the form; cleanup
    // resets the form first.
    std::unique_ptr<printing::PdfPrinter> m_target;
    std::unique_ptr<printing::TfrmPrint> m_form;
    int m_run = 0;

    // Looks a child of the form up by object name, so the tests depend on the form's object names
    // rather than on widget order.
    template <typename T> T* control(const char* name) const
    {
        return testsupport::control<T>(m_form.get(), name);
    }
    QListWidget* range() const { return control<QListWidget>("boxPrintRange"); }
    platform::Shape* swatch() const { return control<platform::Shape>("shapeColor"); }
    // The click runs synchronously, and the tests check the PDF on the next line, so printing
    // finishes before click returns.
    void press(const char* button) const { control<QPushButton>(button)->click(); }

    // A document in a new tab: a file when name is given, else untitled.
    platform::RichEdit* addDocument(const QString& text, const QString& name = QString())
    {
        // Stays empty for an untitled document, so AddEditorTab opens a new tab instead of a file.
        QString path;
        if (!name.isEmpty())
            path = testsupport::writeFile(m_dir.filePath(name), text.toUtf8());
        platform::RichEdit* editor = m_workspace->AddEditorTab(path);
        // An untitled tab has no file to load its text from, so the text is put into the editor
        // directly.
        if (name.isEmpty())
            editor->setText(text);
        return editor;
    }

    void showForm() const
    {
        // Goes through the same entry point as the menu command, which resets the choices and
        // centres the window, unlike a plain show.
        m_form->showFromCommand();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Joins the lines of all pages, so a comparison with it ignores where the page breaks fall.
    QStringList printedLines() const
    {
        QStringList lines;
        for (const QStringList& page : pdfprobe::pageLines(m_pdf))
            lines += page;
        return lines;
    }

private Q_SLOTS:
    // This title becomes the caption of the error boxes, which later tests compare against.
    void initTestCase() { platform::setApplicationTitle(u"Noteloom v2.01"_s); }

    void init()
    {
        // Clears queued answers and recorded calls left by the previous test.
        m_dialogs = {};
        m_pdf = m_dir.filePath(u"print%1.pdf"_s.arg(++m_run));
        m_main = std::make_unique<QTabWidget>();
        m_workspace = new documents::Workspace(
            m_main.get(),
            [] {
                // Qt::blue is the colour a fresh form starts with, which the colour-dialog and
                // reopening tests expect.
                return documents::EditorDefaults{QFont(u"DejaVu Sans Mono"_s, 10), Qt::blue, true,
                                                 Qt::white, nullptr};
            },
            m_main.get());
        m_main->setGeometry(100, 100, 700, 500);
        // The window must be shown and exposed before the form centres itself on it and before its
        // frame geometry is compared.
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_target = std::make_unique<printing::PdfPrinter>(m_pdf);
        // Built last because it takes references to the workspace, the dialogs and the target,
        // which must exist first.
        m_form =
            std::make_unique<printing::TfrmPrint>(*m_workspace, m_dialogs, *m_target, m_main.get());
    }

    void cleanup()
    {
        // The form goes first because it refers to the target and to the workspace held under
        // m_main.
        m_form.reset();
        m_main.reset();
        m_target.reset();
    }

    void makeUp()
    {
        QCOMPARE(m_form->windowTitle(), u"Print"_s);
        QCOMPARE(m_form->size(), QSize(339, 257));
        QCOMPARE(range()->count(), 2);
        QCOMPARE(range()->item(0)->text(), u"Entire Text"_s);
        QCOMPARE(range()->item(1)->text(), u"Selected Area"_s);
        QCOMPARE(range()->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(swatch()->toolTip(), u"Text Color"_s);
        QCOMPARE(control<platform::Shape>("Shape1")->brushColor(), QColor(Qt::white));
        const std::pair<const char*, QString> buttons[] = {
            {"btnPrint", u"Print"_s}, {"btnSetup", u"Page Setup"_s}, {"btnCancel", u"Cancel"_s}};
        // The three buttons share x 248 and step down by 32: tops 152, 184 and 216.
        int top = 152;
        for (const auto& [name, caption] : buttons) {
            auto* button = control<QPushButton>(name);
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->geometry(), QRect(248, top, 75, 25));
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
            top += 32;
        }
        QStringList groups;
        for (const QGroupBox* box : m_form->findChildren<QGroupBox*>())
            groups.append(box->title());
        QCOMPARE(groups, QStringList({u"Colors"_s, u"Options"_s}));
        QStringList labels;
        for (const QLabel* label : m_form->findChildren<QLabel*>())
            labels.append(label->text());
        // The two spaces after each full stop are part of the expected label text.
        QVERIFY(labels.contains(u"Please note:  You cannot change the background color when "
                                "printing.  It will always be white."_s));
        QVERIFY(labels.contains(u"Print Range:"_s));
        // The Print button comes first in the tab order.
        addDocument(u"x"_s);
        // Focus is only checked once a document is open and the form is showing.
        showForm();
        m_form->activateWindow();
        // Activation happens asynchronously, so both checks poll until they succeed or time out.
        QTRY_VERIFY(m_form->isActiveWindow());
        QTRY_COMPARE(m_form->focusWidget(), control<QPushButton>("btnPrint"));
    }

    void showingTakesEntireTextAndTheDocumentColour()
    {
        platform::RichEdit* editor = addDocument(u"text"_s);
        editor->setTextColor(QColor(0, 128, 0));
        // Row 1 is chosen before the form opens, to prove that opening resets it to row 0.
        range()->setCurrentRow(1);
        showForm();
        QCOMPARE(range()->currentRow(), 0);
        QCOMPARE(range()->selectedItems().size(), 1);
        QCOMPARE(m_form->printColor(), QColor(0, 128, 0));
        QCOMPARE(swatch()->brushColor(), QColor(0, 128, 0));
    }

    void anyMouseButtonOnTheSwatchPicksTheColour_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    void anyMouseButtonOnTheSwatchPicksTheColour()
    {
        QFETCH(Qt::MouseButton, button);
        addDocument(u"text"_s);
        showForm();
        m_dialogs.colors = {QColor(Qt::red)};
        QTest::mousePress(swatch(), button, {}, QPoint(5, 5));
        // The dialog opens on the current print colour, blue from the editor defaults, and returns
        // the queued red.
        QCOMPARE(m_dialogs.colorDialogs, QList<QColor>({QColor(Qt::blue)}));
        QCOMPARE(m_form->printColor(), QColor(Qt::red));
        QCOMPARE(swatch()->brushColor(), QColor(Qt::red));

        // Cancel keeps the colour.
        QTest::mousePress(swatch(), button, {}, QPoint(5, 5));
        QCOMPARE(m_dialogs.colorDialogs.size(), 2);
        // The second dialog opens on red, which shows the first pick was stored.
        QCOMPARE(m_dialogs.colorDialogs.last(), QColor(Qt::red));
        QCOMPARE(m_form->printColor(), QColor(Qt::red));
    }

    void aPickedColourLastsUntilTheWindowOpensAgain()
    {
        addDocument(u"text"_s);
        showForm();
        m_dialogs.colors = {QColor(Qt::red)};
        QTest::mousePress(swatch(), Qt::LeftButton, {}, QPoint(5, 5));
        // These choices differ from the defaults, so the reset on reopening below can be seen.
        range()->setCurrentRow(1);

        // The command while the window shows: it keeps its choices.
        m_form->showFromCommand();
        QCOMPARE(m_form->printColor(), QColor(Qt::red));
        QCOMPARE(range()->currentRow(), 1);

        press("btnCancel");
        QVERIFY(!m_form->isVisible());
        // Cancel closes the form without writing a file.
        QVERIFY(!QFile::exists(m_pdf));
        showForm();
        QCOMPARE(m_form->printColor(), QColor(Qt::blue));
        QCOMPARE(swatch()->brushColor(), QColor(Qt::blue));
        QCOMPARE(range()->currentRow(), 0);
    }

    void theCommandCentresTheWindowOnTheMainWindow()
    {
        addDocument(u"text"_s);
        showForm();
        const QRect main = m_main->frameGeometry();
        const QRect own = m_form->frameGeometry();
        // With a main frame at left 100 and 700 wide and a form frame 339 wide, the expected left
        // is 100 + 350 - 169 = 281; integer division drops the half pixel.
        QCOMPARE(own.left(), main.left() + main.width() / 2 - own.width() / 2);
        QCOMPARE(own.top(), main.top() + main.height() / 2 - own.height() / 2);
    }

    void printsTheWholeTextInThePickedColourAndCloses()
    {
        addDocument(u"first line\nsecond line\n"_s, u"notes.txt"_s);
        showForm();
        m_dialogs.colors = {QColor(Qt::red)};
        QTest::mousePress(swatch(), Qt::LeftButton, {}, QPoint(5, 5));
        press("btnPrint");

        // No message box means the job ran without an error report.
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(pdfprobe::pages(m_pdf), 1);
        QCOMPARE(pdfprobe::title(m_pdf), u"notes.txt"_s);
        QCOMPARE(printedLines(), QStringList({u"first line"_s, u"second line"_s}));
        // At 100 dpi the page is rasterised; foreign 0 means every non-white pixel, anti-aliased
        // edges included, is a tint of red.
        const pdfprobe::Ink ink = pdfprobe::inkOf(pdfprobe::render(m_pdf, 1, 100), Qt::red);
        QVERIFY(ink.solid > 0);
        QCOMPARE(ink.foreign, 0);
    }

    void cancelInTheProgressEndsTheJobWithoutAnErrorBox()
    {
        QStringList lines;
        // Four hundred lines make the job span several pages, so a cancel after page 1 leaves work
        // undone.
        for (int i = 1; i <= 400; ++i)
            lines.append(u"Line %1"_s.arg(i));
        addDocument(lines.join(u'\n'), u"long.txt"_s);
        showForm();
        // The progress window exists from the start of the job; its Cancel is
        // pressed when the job first returns to the event loop, after page 1.
        QTimer::singleShot(0, m_form.get(), [this] {
            auto* progress = m_form->findChild<QProgressDialog*>(u"printProgress"_s);
            QVERIFY(progress);
            const QList<QPushButton*> buttons = progress->findChildren<QPushButton*>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.first()->text(), u"Cancel"_s);
            // The click runs inside the job, which is still running in the press below.
            buttons.first()->click();
        });
        press("btnPrint");

        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(!m_form->isVisible());
        // Only the first page was finished before the cancel took effect.
        QCOMPARE(pdfprobe::pages(m_pdf), 1);
        QCOMPARE(printedLines().constFirst(), u"Line 1"_s);
        QVERIFY(!m_form->findChild<QProgressDialog*>());
        // No progress window or modal dialog is left behind to block the next job.
        QVERIFY(!QApplication::activeModalWidget());

        // Nothing is left in the way: the window prints the whole text again.
        showForm();
        // Prints to the same file name, so the second job replaces the cancelled one's output.
        press("btnPrint");
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(pdfprobe::pages(m_pdf) > 1);
        QCOMPARE(printedLines(), lines);
    }

    void printsAtOnceInTheDocumentColour()
    {
        addDocument(u"BLUE TEXT"_s);
        showForm();
        press("btnPrint");
        const pdfprobe::Ink ink = pdfprobe::inkOf(pdfprobe::render(m_pdf, 1, 100), Qt::blue);
        QVERIFY(ink.solid > 0);
        QCOMPARE(ink.foreign, 0);
    }

    void selectedAreaPrintsTheSelection_data()
    {
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QStringList>("expected");
        // In "Are one two\nthree four", offset 8 with length 3 covers "two"; offset 4 with length
        // 13 covers "one two", the newline at 11 and "three" at 12 to 16.
        QTest::newRow("part of a line") << qsizetype(8) << qsizetype(3) << QStringList{u"two"_s};
        QTest::newRow("across lines")
            << qsizetype(4) << qsizetype(13) << QStringList{u"one two"_s, u"three"_s};
    }
    void selectedAreaPrintsTheSelection()
    {
        QFETCH(qsizetype, start);
        QFETCH(qsizetype, length);
        QFETCH(QStringList, expected);
        platform::RichEdit* editor = addDocument(u"Are one two\nthree four"_s);
        showForm();
        // The selection is made after the form opens, so the form must read the selection when
        // Print is pressed.
        editor->select(start, length);
        range()->setCurrentRow(1);
        press("btnPrint");
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(printedLines(), expected);
    }

    // The tray hides the window with the main window and shows it again on the
    // way back: that is no new opening, and the choices stay.
    void hiddenAndShownAgainKeepsItsChoices()
    {
        platform::RichEdit* editor = addDocument(u"Are one two\nthree four"_s);
        editor->select(8, 3);
        showForm();
        m_dialogs.colors = {QColor(Qt::red)};
        QTest::mousePress(swatch(), Qt::LeftButton, {}, QPoint(5, 5));
        range()->setCurrentRow(1);
        // A plain hide and show, not showFromCommand, so none of the choices should be reset.
        m_form->hide();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->printColor(), QColor(Qt::red));
        QCOMPARE(swatch()->brushColor(), QColor(Qt::red));
        QCOMPARE(range()->currentRow(), 1);
        press("btnPrint");
        QCOMPARE(printedLines(), QStringList{u"two"_s});
        QVERIFY(pdfprobe::inkOf(pdfprobe::render(m_pdf, 1, 100), Qt::red).solid > 0);
    }

    void selectedAreaWithNothingSelectedPrintsOneBlankPage()
    {
        platform::RichEdit* editor = addDocument(u"some text"_s);
        showForm();
        // A zero-length selection at offset 4: nothing is selected, yet one page is still written.
        editor->select(4, 0);
        range()->setCurrentRow(1);
        press("btnPrint");
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(pdfprobe::pages(m_pdf), 1);
        // A coarse 30 dpi render is enough here: zero inked pixels means the page is blank.
        QCOMPARE(pdfprobe::inkOf(pdfprobe::render(m_pdf, 1, 30), Qt::blue).inked, 0);
    }

    void noPrintRangeSaysOops()
    {
        addDocument(u"text"_s);
        showForm();
        // With no row selected, Print must refuse and leave the form open.
        range()->clearSelection();
        press("btnPrint");
        QCOMPARE(m_dialogs.boxes.size(), 1);
        const auto& box = m_dialogs.boxes.constFirst();
        QCOMPARE(box.text, u"You must select a print range before printing."_s);
        QCOMPARE(box.caption, u"Oops!"_s);
        QCOMPARE(box.buttons, Buttons::Ok);
        QCOMPARE(box.icon, Icon::None);
        QVERIFY(m_form->isVisible());
        QVERIFY(!QFile::exists(m_pdf));
    }

    void printsTheDocumentActiveAtThePress()
    {
        addDocument(u"the first document"_s, u"first.txt"_s);
        showForm();
        // Added after the form opened, which makes this document the active one at the moment of
        // the press.
        platform::RichEdit* second = addDocument(u"the second document"_s, u"second.txt"_s);
        second->setEditorFont(QFont(u"DejaVu Serif"_s, 14));
        press("btnPrint");
        QCOMPARE(printedLines(), QStringList({u"the second document"_s}));
        QCOMPARE(pdfprobe::title(m_pdf), u"second.txt"_s);
        // pdffonts lists the embedded fonts, so the serif font here shows the editor font of the
        // second document was used.
        const QString fonts = QString::fromUtf8(pdfprobe::run(u"pdffonts"_s, {m_pdf}));
        QVERIFY2(fonts.contains(u"DejaVuSerif"_s), qPrintable(fonts));
        // The colour was taken when the window opened.
        QVERIFY(pdfprobe::inkOf(pdfprobe::render(m_pdf, 1, 100), Qt::blue).solid > 0);
    }

    void anUntitledDocumentPrintsUnderItsTabCaption()
    {
        addDocument(u"draft"_s);
        showForm();
        press("btnPrint");
        // An untitled document has no file name, so its tab caption serves as the PDF title.
        QCOMPARE(pdfprobe::title(m_pdf), m_main->tabText(m_workspace->activeIndex()));
        QVERIFY(pdfprobe::title(m_pdf).startsWith(u"Untitled"_s));
    }

    void aPrinterErrorReachesTheErrorBoxAndTheWindowStays()
    {
        addDocument(u"text"_s);
        // The folder does not exist, so the job cannot start.
        m_target =
            std::make_unique<printing::PdfPrinter>(m_dir.filePath(u"no such folder/out.pdf"_s));
        // A new form is built because a form keeps the target it was constructed with.
        m_form =
            std::make_unique<printing::TfrmPrint>(*m_workspace, m_dialogs, *m_target, m_main.get());
        showForm();
        press("btnPrint");
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].text, u"Unable to start the print job."_s);
        QCOMPARE(m_dialogs.boxes[0].caption, u"Noteloom v2.01"_s);
        QCOMPARE(m_dialogs.boxes[0].icon, Icon::Error);
        QVERIFY(m_form->isVisible());
    }

    void withNoPrinterPrintAndPageSetupReportIt()
    {
        // The test needs a machine without printers, since the error it checks only appears then.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this machine has a printer");
        printing::SystemPrinter system;
        m_form =
            std::make_unique<printing::TfrmPrint>(*m_workspace, m_dialogs, system, m_main.get());
        addDocument(u"text"_s);
        showForm();
        press("btnSetup");
        press("btnPrint");
        const QString message = u"There is no default printer currently selected."_s;
        QCOMPARE(m_dialogs.texts(), QStringList({message, message}));
        // Zero means the setup dialog never opened; the missing printer was reported instead.
        QCOMPARE(m_dialogs.printerSetupsShown, 0);
        QVERIFY(m_form->isVisible());
        // Reset here, before system goes out of scope, because the form refers to it.
        m_form.reset();
    }

    void aPrinterFailingMidJobReachesTheErrorBox()
    {
        // startJob is overridden to hand the job a writer with one good page: its first newPage
        // decrements the count to 0 and fails, which is the step to page 2.
        struct FailingTarget : printing::PdfPrinter
        {
            using PdfPrinter::PdfPrinter;
            std::unique_ptr<pdfprobe::FailingWriter> writer;
            QPagedPaintDevice& startJob(const QString& title) override
            {
                // Writes to the target's own output file name, here m_pdf.
                writer = std::make_unique<pdfprobe::FailingWriter>(printer().outputFileName(), 1);
                writer->setTitle(title);
                return *writer;
            }
        };
        // Five hundred lines make the text longer than a page, so the job reaches the failing
        // newPage.
        addDocument(QString(u"line\n"_s).repeated(500));
        auto target = std::make_unique<FailingTarget>(m_pdf);
        // The reference is taken before the move, since m_target only holds the base type and the
        // test later needs writer.
        FailingTarget& failing = *target;
        m_target = std::move(target);
        m_form =
            std::make_unique<printing::TfrmPrint>(*m_workspace, m_dialogs, *m_target, m_main.get());
        showForm();
        press("btnPrint");
        QVERIFY(failing.writer);
        QCOMPARE(m_dialogs.texts(), QStringList({u"The printer failed on page 2."_s}));
        QCOMPARE(m_dialogs.boxes[0].caption, u"Noteloom v2.01"_s);
        QVERIFY(m_form->isVisible());
    }

    void pageSetupChangesLaterJobs()
    {
        addDocument(u"text"_s);
        showForm();
        // Cancel changes nothing...
        m_dialogs.printerSetups = {[](QPrinter&) { return false; }};
        press("btnSetup");
        QCOMPARE(m_dialogs.printerSetupsShown, 1);
        QCOMPARE(m_target->printer().pageLayout().orientation(), QPageLayout::Portrait);
        // ...landscape confirmed holds for the next jobs.
        QPrinter* seen = nullptr;
        // Recording the printer proves the setup dialog edits the target's own QPrinter rather
        // than a copy.
        m_dialogs.printerSetups = {[&](QPrinter& printer) {
            seen = &printer;
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        }};
        press("btnSetup");
        QCOMPARE(seen, &m_target->printer());
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(m_form->isVisible());
        press("btnPrint");
        const QSizeF size = pdfprobe::pageSize(m_pdf);
        // The size of the first page in points; a width greater than the height means landscape
        // reached the job.
        QVERIFY2(size.width() > size.height(),
                 qPrintable(u"%1 x %2"_s.arg(size.width()).arg(size.height())));
    }
};

// The moc file is included below because PrintFormTest is a Q_OBJECT class declared in this source
// file, not in a header.
NOTELOOM_TEST_MAIN(PrintFormTest)
#include "tst_printform.moc"
