// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>

class QComboBox;
class QPrinter;
class QRadioButton;

namespace platform {

// The printer set-up: which printer, its paper size and the orientation, and
// nothing of what is printed (printing uses the whole printable page, so there
// are no margins to set). Accepting applies the choices to the printer.
class PrinterSetupDialog : public QDialog
{
    Q_OBJECT
public:
    PrinterSetupDialog(QPrinter& printer, QWidget* parent);

    void accept() override;

private:
    void fillPaperSizes();

    QPrinter& m_printer;
    QComboBox* m_printers;
    QComboBox* m_paperSizes;
    QList<QPageSize> m_sizes; // as listed in m_paperSizes
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

} // namespace platform
