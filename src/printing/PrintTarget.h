// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPrinter;

namespace printing {

// Where print jobs go: the program prints on the system's printer, tests print
// to a PDF file.
class PrintTarget
{
public:
    virtual ~PrintTarget() = default;

    // The printer of this run. Page Setup changes it, and what the user chose
    // there (printer, paper, orientation) holds for every later job. Throws
    // PlatformError when there is no printer to print on.
    virtual QPrinter& printer() = 0;

    // The device a job paints on, its title set: the printer itself.
    virtual QPagedPaintDevice& startJob(const QString& title);
};

// The system's printers: the default one, else the first one there is.
class SystemPrinter : public PrintTarget
{
public:
    SystemPrinter();
    ~SystemPrinter() override;
    QPrinter& printer() override;

private:
    std::unique_ptr<QPrinter> m_printer;
};

// A printer that writes each job to one PDF file (A4 unless set up otherwise).
class PdfPrinter : public PrintTarget
{
public:
    explicit PdfPrinter(const QString& outputFile);
    ~PdfPrinter() override;
    QPrinter& printer() override { return *m_printer; }

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace printing
