// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/Dialogs.h"
#include "platform/PrinterSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

using platform::Dialogs;

// Each dialog test queues a zero-delay timer before making the blocking call. The timer fires
// inside the dialog's own event loop, finds the dialog as the active modal widget, works it the
// way a user would and closes it. m_dir is created once for the object, and initTestCase fills it
// for every test.
class DialogsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs the system file dialog, types name into it and accepts; returns
    // what the dialog gave and, in shownFilter, the filter it showed.
    std::optional<QString> typeIntoFileDialog(bool open, const QString& name, QString* shownFilter)
    {
        // The FileDialog is both input and output: encodingListGivesTheChoice shows the chosen
        // encoding written back into it after the call.
        Dialogs::FileDialog dialog;
        dialog.initialDirectory = m_dir.path();
        // The filter is written as label|pattern pairs. Here there are two: "Text Files" and "All
        // Files".
        dialog.filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
        // The index counts from 1, so 2 picks the "All Files" pair; typedNames checks that this is
        // the filter shown.
        dialog.filterIndex = 2;
        dialog.defaultExtension = QStringLiteral("txt");
        // The lambda captures by reference, which holds because openFileName/saveFileName do not
        // return until the lambda has accepted the dialog.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // If no combo has this object name, shownFilter stays empty and the filter comparison
            // in typedNames fails.
            if (auto* combo = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                *shownFilter = combo->currentText();
            // The name is typed relative to the initial directory, so the result is expected as a
            // full path inside m_dir.
            box->selectFile(name);
            // Accepting through the slot goes through QFileDialog's own accept, the same path as
            // pressing the button.
            QMetaObject::invokeMethod(box, "accept");
        });
        platform::QtDialogs dialogs;
        return open ? dialogs.openFileName(nullptr, dialog) : dialogs.saveFileName(nullptr, dialog);
    }

private Q_SLOTS:
    // Creates two empty files: README, a name without a dot that exists, and notes.txt, which
    // "notes" can only reach once the default extension is added.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* name : {"README", "notes.txt"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // Labels as written, commas and all; patterns in any case; "*.*" is every file.
    void nameFiltersKeepTheLabelAndMatchAnyName()
    {
        // Example: "*.pas;*.c" becomes "*.[pP][aA][sS] *.[cC]", with patterns space-separated and
        // each letter turned into a two-case class. "*.*" becomes "*", so names without a dot
        // match too. Each label is kept verbatim and followed by its patterns in parentheses.
        QCOMPARE(platform::nameFilters(
                     QStringLiteral("Source Code (*.pas, *.c)|*.pas;*.c|All Files (*.*)|*.*")),
                 QStringList({QStringLiteral("Source Code (*.pas, *.c) (*.[pP][aA][sS] *.[cC])"),
                              QStringLiteral("All Files (*.*) (*)")}));
    }

    void typedNames_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // README exists as typed, so no extension is added even though a default one is set.
        QTest::newRow("open a name without a dot") << true << "README"
                                                   << "README";
        // "notes" does not exist, so "txt" is appended and gives notes.txt.
        QTest::newRow("open a missing name: the extension goes on") << true << "notes"
                                                                    << "notes.txt";
        // On save the extension is added to a dotless name even while "All Files" is the filter
        // shown.
        QTest::newRow("save a name without a dot") << false << "letter"
                                                   << "letter.txt";
    }

    void typedNames()
    {
        QFETCH(bool, open);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QString shownFilter;
        const std::optional<QString> chosen = typeIntoFileDialog(open, typed, &shownFilter);
        QVERIFY(chosen);
        QCOMPARE(*chosen, m_dir.filePath(expected));
        QCOMPARE(shownFilter, QStringLiteral("All Files (*.*)"));
    }

    // The Encoding list sits in the file dialog and gives back the one chosen.
    void encodingListGivesTheChoice()
    {
        Dialogs::FileDialog dialog;
        dialog.initialDirectory = m_dir.path();
        dialog.filter = QStringLiteral("All Files (*.*)|*.*");
        // The list offers three encodings, and the preset encoding decides which one the combo
        // shows first.
        dialog.encodings = {QStringLiteral("Automatic"), QStringLiteral("UTF-8"),
                            QStringLiteral("KOI8-R")};
        dialog.encoding = QStringLiteral("UTF-8");
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto* list = box->findChild<QComboBox*>(QStringLiteral("encodingCombo"));
            QVERIFY(list);
            shown = list->currentText();
            list->setCurrentIndex(2);
            box->selectFile(QStringLiteral("README"));
            QMetaObject::invokeMethod(box, "accept");
        });
        platform::QtDialogs dialogs;
        QCOMPARE(dialogs.openFileName(nullptr, dialog), m_dir.filePath(QStringLiteral("README")));
        QCOMPARE(shown, QStringLiteral("UTF-8"));
        QCOMPARE(dialog.encoding, QStringLiteral("KOI8-R"));
    }

    // A question's buttons carry their own words; Esc is the last one.
    void chooseGivesTheButtonPressed()
    {
        // choose returns the index of the pressed button in this list.
        const QStringList buttons = {QStringLiteral("Save as UTF-8"), QStringLiteral("Cancel")};
        // Each pass makes its own choose call with its own modal loop, so the timer is queued
        // again every time.
        for (const bool escape : {false, true}) {
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                // The text must come back character for character, tags included.
                QCOMPARE(box->text(), QStringLiteral("<b>not markup</b>"));
                if (escape) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                // Clicking the button labelled with buttons.first() should give index 0.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == buttons.first())
                        button->click();
            });
            platform::QtDialogs dialogs;
            // The expected result is 0 for the click and 1 for Escape, which is the last index of
            // the two-entry list.
            QCOMPARE(dialogs.choose(nullptr, QStringLiteral("<b>not markup</b>"),
                                    QStringLiteral("Caption"), buttons, Dialogs::Icon::Warning),
                     escape ? 1 : 0);
        }
    }

    // The set-up chooses the printer's paper and orientation, and offers no
    // margins, which printing would ignore; Cancel changes nothing.
    void printerSetupAppliesOnlyWhenAccepted()
    {
        QPrinter printer;
        // Portrait is set first so that a landscape result can only come from the dialog. The
        // reject pass runs first and must leave this unchanged.
        printer.setPageOrientation(QPageLayout::Portrait);
        for (const bool accept : {false, true}) {
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                // No line edits may appear, which is how the test checks that no margin fields are
                // offered.
                QVERIFY(box->findChildren<QLineEdit*>().isEmpty());
                box->findChild<QRadioButton*>(QStringLiteral("landscape"))->setChecked(true);
                auto* sizes = box->findChild<QComboBox*>(QStringLiteral("paperSizes"));
                // The A5 entry is found by its QPageSize name, not by a fixed index.
                sizes->setCurrentIndex(sizes->findText(QPageSize(QPageSize::A5).name()));
                if (accept)
                    box->accept();
                else
                    box->reject();
            });
            platform::QtDialogs dialogs;
            // printerSetup returns true only when the dialog was accepted.
            QCOMPARE(dialogs.printerSetup(nullptr, printer), accept);
            QCOMPARE(printer.pageLayout().orientation(),
                     accept ? QPageLayout::Landscape : QPageLayout::Portrait);
            // After Cancel the size must not be A5; after OK it must be.
            QCOMPARE(printer.pageLayout().pageSize().id() == QPageSize::A5, accept);
        }
    }

    // The paper source: what the printer reports, the chosen one applied on
    // OK only; a printer that reports none (a CUPS printer, PDF output, no
    // printer at all) shows the source it feeds from, greyed, and keeps it.
    void printerSetupPaperSource_data()
    {
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("after");
        // The reported sources travel as ints and are turned back into QPrinter::PaperSource in
        // printerSetupPaperSource.
        const QList<int> trays = {QPrinter::Auto, QPrinter::Upper, QPrinter::Lower,
                                  QPrinter::Manual};
        const QStringList names = {QStringLiteral("Automatic"), QStringLiteral("Upper tray"),
                                   QStringLiteral("Lower tray"), QStringLiteral("Manual feed")};
        // With trays reported, OK applies Lower tray, the entry the test picks.
        QTest::newRow("trays, OK") << trays << names << true << int(QPrinter::Lower);
        // Cancel keeps Manual, the source set before the dialog opened.
        QTest::newRow("trays, Cancel") << trays << names << false << int(QPrinter::Manual);
        // With nothing reported, only the printer's current source is listed and it stays in
        // place.
        QTest::newRow("none reported") << QList<int>() << QStringList{QStringLiteral("Manual feed")}
                                       << true << int(QPrinter::Manual);
    }

    void printerSetupPaperSource()
    {
        QFETCH(QList<int>, reported);
        QFETCH(QStringList, listed);
        QFETCH(bool, accept);
        QFETCH(int, after);
        QPrinter printer;
        // Manual is the starting source, distinct from Lower tray, so a change is visible. It is
        // also why every row expects "Manual feed" to be current.
        printer.setPaperSource(QPrinter::Manual);
        QList<QPrinter::PaperSource> sources;
        for (const int source : reported)
            sources.append(QPrinter::PaperSource(source));
        // The third argument supplies the source list for a printer name. Here it returns the
        // row's list whatever the name.
        platform::PrinterSetupDialog dialog(printer, nullptr,
                                            [&sources](const QString&) { return sources; });
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("paperSources"));
        QVERIFY(combo);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown.append(combo->itemText(i));
        QCOMPARE(shown, listed);
        QCOMPARE(combo->currentText(), QStringLiteral("Manual feed"));
        // The combo is greyed exactly when no sources are reported.
        QCOMPARE(combo->isEnabled(), !reported.isEmpty());
        // Lower tray is chosen only when the list can be used. The choice reaches the printer only
        // through accept.
        if (combo->isEnabled())
            combo->setCurrentIndex(combo->findText(QStringLiteral("Lower tray")));
        if (accept)
            dialog.accept();
        else
            dialog.reject();
        // The source is compared as an int because the expected value comes from an int data
        // column.
        QCOMPARE(int(printer.paperSource()), after);
    }

    // What Qt 6.4 reports where there is no printer: no printer, no source.
    void noPrinterReportsNoPaperSource()
    {
        // With real printers present, a default QPrinter would report their sources, so this case
        // only runs on a machine without any.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this machine has printers");
        QPrinter printer;
        QCOMPARE(printer.paperSource(), QPrinter::Auto);
        // Without a third argument, the dialog gets its source list from its own default lookup.
        platform::PrinterSetupDialog dialog(printer, nullptr);
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("paperSources"));
        QCOMPARE(combo->currentText(), QStringLiteral("Automatic"));
        QVERIFY(!combo->isEnabled());
    }
};

NOTELOOM_TEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
