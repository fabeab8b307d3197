// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing/PrintTarget.h"

#include "platform/PlatformError.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace printing {

// The job's title goes on the printer as its document name, and the same printer comes back as the
// paint device, so every job uses the printer, paper and orientation last chosen in Page Setup.
QPagedPaintDevice& PrintTarget::startJob(const QString& title)
{
    QPrinter& target = printer();
    target.setDocName(title);
    return target;
}

SystemPrinter::SystemPrinter() = default;
SystemPrinter::~SystemPrinter() = default;

QPrinter& SystemPrinter::printer()
{
    // The printer is looked up and made on the first call only, so a machine without printers
    // throws only when something asks for the printer; later calls return the same object.
    if (!m_printer) {
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
            if (printers.isEmpty())
                throw platform::PlatformError(
                    QStringLiteral("There is no default printer currently selected"));
            // With no default printer, the first listed printer is used instead.
            info = printers.constFirst();
        }
        // Made once: the settings chosen in Page Setup stay with it for the run.
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    return *m_printer;
}

PdfPrinter::PdfPrinter(const QString& outputFile)
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The output is fixed to PDF in outputFile on A4 paper with no dialog, and Page Setup can
    // still change it afterwards through printer().
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(outputFile);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
}

PdfPrinter::~PdfPrinter() = default;

} // namespace printing
