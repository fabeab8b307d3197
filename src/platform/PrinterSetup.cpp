// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrinterSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

// Builds a printer object for the named printer and reads the sources from its engine. An empty
// name returns an empty list without building one.
QList<QPrinter::PaperSource> printerPaperSources(const QString& printerName)
{
    if (printerName.isEmpty())
        return {};
    // The engine's own list: what QPrinter::supportedPaperSources() reads on
    // Windows, the only system whose headers declare that call.
    QPrinter printer(QPrinterInfo::printerInfo(printerName));
    QList<QPrinter::PaperSource> sources;
    const QVariantList reported =
        printer.printEngine()->property(QPrintEngine::PPK_PaperSources).toList();
    // Each reported value is cast from int to the enum and kept only the first time it appears, so
    // the engine's order survives: a report of Auto, Lower, Auto gives Auto, Lower.
    for (const QVariant& value : reported) {
        const auto source = QPrinter::PaperSource(value.toInt());
        if (!sources.contains(source))
            sources.append(source);
    }
    return sources;
}

QString paperSourceName(QPrinter::PaperSource source)
{
    // Values with no case of their own fall to the generic label at the end.
    switch (source) {
    case QPrinter::OnlyOne: // also Upper
        return QStringLiteral("Upper tray");
    case QPrinter::Lower:
        return QStringLiteral("Lower tray");
    case QPrinter::Middle:
        return QStringLiteral("Middle tray");
    case QPrinter::Manual:
        return QStringLiteral("Manual feed");
    case QPrinter::Envelope:
        return QStringLiteral("Envelope");
    case QPrinter::EnvelopeManual:
        return QStringLiteral("Envelope, manual feed");
    case QPrinter::Auto:
        return QStringLiteral("Automatic");
    case QPrinter::Tractor:
        return QStringLiteral("Tractor feed");
    case QPrinter::SmallFormat:
        return QStringLiteral("Small format");
    case QPrinter::LargeFormat:
        return QStringLiteral("Large format");
    case QPrinter::LargeCapacity:
        return QStringLiteral("Large capacity");
    case QPrinter::Cassette:
        return QStringLiteral("Cassette");
    case QPrinter::FormSource:
        return QStringLiteral("Form source");
    default:
        return QStringLiteral("Printer's own source");
    }
}

// The radio buttons are created without a parent and come under the dialog once the group box's
// layout takes them.
PrinterSetupDialog::PrinterSetupDialog(QPrinter& printer, QWidget* parent,
                                       PaperSources paperSources)
    : QDialog(parent), m_printer(printer), m_paperSourcesOf(std::move(paperSources)),
      m_printers(new QComboBox(this)), m_paperSizes(new QComboBox(this)),
      m_paperSources(new QComboBox(this)),
      m_portrait(new QRadioButton(QStringLiteral("P&ortrait"))),
      m_landscape(new QRadioButton(QStringLiteral("L&andscape")))
{
    setWindowTitle(QStringLiteral("Print Setup"));
    m_printers->setObjectName(QStringLiteral("printers"));
    m_paperSizes->setObjectName(QStringLiteral("paperSizes"));
    m_paperSources->setObjectName(QStringLiteral("paperSources"));
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape->setObjectName(QStringLiteral("landscape"));

    const QStringList names = QPrinterInfo::availablePrinterNames();
    m_printers->addItems(names);
    // The printer's own name, or else the system default. indexOf gives -1 for a name not in the
    // list, and std::max turns that into the first printer.
    const QString current = printer.printerName().isEmpty() ? QPrinterInfo::defaultPrinterName()
                                                            : printer.printerName();
    m_printers->setCurrentIndex(std::max<int>(0, int(names.indexOf(current))));
    // With no printers installed the list is empty and stays disabled, so accept() leaves the
    // printer name alone.
    m_printers->setEnabled(!names.isEmpty());
    // The first fills run while both lists are still empty (current index -1), so they start from
    // the printer's own size and source rather than an earlier choice.
    fillPaperSizes();
    fillPaperSources();
    // Both slots share one signal and run in the order they were connected: sizes first, then
    // sources.
    connect(m_printers, &QComboBox::currentIndexChanged, this, &PrinterSetupDialog::fillPaperSizes);
    connect(m_printers, &QComboBox::currentIndexChanged, this,
            &PrinterSetupDialog::fillPaperSources);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);

    auto* form = new QFormLayout;
    auto* printerLabel = new QLabel(QStringLiteral("&Name:"));
    printerLabel->setBuddy(m_printers);
    form->addRow(printerLabel, m_printers);
    auto* sizeLabel = new QLabel(QStringLiteral("Si&ze:"));
    sizeLabel->setBuddy(m_paperSizes);
    form->addRow(sizeLabel, m_paperSizes);
    auto* sourceLabel = new QLabel(QStringLiteral("&Source:"));
    sourceLabel->setBuddy(m_paperSources);
    form->addRow(sourceLabel, m_paperSources);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"));
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(orientation);
    layout->addWidget(buttons);
}

// Keeps the user's size across a change of printer. Switching from Letter on one printer to one
// listing A4 and Letter selects Letter (index 1); a printer without Letter falls back to its first
// size.
void PrinterSetupDialog::fillPaperSizes()
{
    // The chosen printer's own sizes; without a printer, the common ones.
    QList<QPageSize> sizes;
    if (m_printers->currentIndex() >= 0)
        sizes = QPrinterInfo::printerInfo(m_printers->currentText()).supportedPageSizes();
    if (sizes.isEmpty())
        for (const auto id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3,
                              QPageSize::A5, QPageSize::B5, QPageSize::Executive})
            sizes.append(QPageSize(id));
    // The chosen index refers to the old m_sizes, so the wanted size must be read before m_sizes
    // is replaced. After that, m_sizes stays parallel to the list's entries.
    const int chosen = m_paperSizes->currentIndex();
    const QPageSize wanted = chosen >= 0 ? m_sizes.at(chosen) : m_printer.pageLayout().pageSize();
    m_sizes = sizes;
    m_paperSizes->clear();
    for (const QPageSize& size : sizes)
        m_paperSizes->addItem(size.name());
    int index = 0;
    // Sizes compare by dimensions. The loop does not stop at the first match, so the last
    // equivalent entry wins.
    for (int i = 0; i < sizes.size(); ++i)
        if (sizes.at(i).isEquivalentTo(wanted))
            index = i;
    m_paperSizes->setCurrentIndex(index);
}

// Follows the same order as fillPaperSizes: the wanted source is taken from the old m_sources
// before the new list replaces it.
void PrinterSetupDialog::fillPaperSources()
{
    // A printer that reports no source shows the one it feeds from, greyed.
    const int chosen = m_paperSources->currentIndex();
    const QPrinter::PaperSource wanted =
        chosen >= 0 ? m_sources.at(chosen) : m_printer.paperSource();
    // With no printer selected, an empty name is passed; the default lookup answers that with no
    // sources.
    const QList<QPrinter::PaperSource> reported =
        m_paperSourcesOf(m_printers->currentIndex() >= 0 ? m_printers->currentText() : QString());
    m_sources = reported.isEmpty() ? QList<QPrinter::PaperSource>{wanted} : reported;
    m_paperSources->clear();
    for (const QPrinter::PaperSource source : m_sources)
        m_paperSources->addItem(paperSourceName(source));
    // A wanted source that the new printer lacks selects the first listed one.
    m_paperSources->setCurrentIndex(std::max<int>(0, int(m_sources.indexOf(wanted))));
    m_paperSources->setEnabled(!reported.isEmpty());
}

void PrinterSetupDialog::accept()
{
    // Page size is applied before orientation, and each is applied only when its list has a
    // selection.
    if (m_printers->isEnabled() && m_printers->currentIndex() >= 0)
        m_printer.setPrinterName(m_printers->currentText());
    if (m_paperSizes->currentIndex() >= 0)
        m_printer.setPageSize(m_sizes.at(m_paperSizes->currentIndex()));
    m_printer.setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
    // The list is enabled only when the printer reported sources, so it is never empty here and
    // its index is valid. A greyed list leaves the printer's source unchanged.
    if (m_paperSources->isEnabled())
        m_printer.setPaperSource(m_sources.at(m_paperSources->currentIndex()));
    // Called last, so the printer already holds every choice when the dialog closes as accepted.
    QDialog::accept();
}

} // namespace platform
