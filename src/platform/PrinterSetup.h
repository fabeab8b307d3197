// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QPrinter>

#include <functional>

class QComboBox;
class QRadioButton;

namespace platform {

// The paper sources (trays, feeds) the named printer reports, each once, in
// its order; empty when it reports none. Qt 6.4 knows them only where its print
// engine does (Windows): a CUPS printer or PDF output reports none.
QList<QPrinter::PaperSource> printerPaperSources(const QString& printerName);
// A paper source as the user reads it.
QString paperSourceName(QPrinter::PaperSource source);

// The printer set-up: which printer, its paper size and source, and the
// orientation, and nothing of what is printed (printing uses the whole
// printable page, so there are no margins to set). Accepting applies the
// choices to the printer.
class PrinterSetupDialog : public QDialog
{
    Q_OBJECT
public:
    using PaperSources = std::function<QList<QPrinter::PaperSource>(const QString& printerName)>;

    PrinterSetupDialog(QPrinter& printer, QWidget* parent,
                       PaperSources paperSources = printerPaperSources);

    void accept() override;

private:
    void fillPaperSizes();
    void fillPaperSources();

    QPrinter& m_printer;
    PaperSources m_paperSourcesOf;
    QComboBox* m_printers;
    QComboBox* m_paperSizes;
    QList<QPageSize> m_sizes; // as listed in m_paperSizes
    QComboBox* m_paperSources;
    QList<QPrinter::PaperSource> m_sources; // as listed in m_paperSources
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

} // namespace platform
