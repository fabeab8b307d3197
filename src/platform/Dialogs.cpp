// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Dialogs.h"

#include "platform/PrinterSetup.h"

#include <algorithm>

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

void setIcon(QMessageBox& box, Dialogs::Icon icon)
{
    using Icon = Dialogs::Icon;
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
}

} // namespace

Dialogs::Answer QtDialogs::messageBox(QWidget* parent, const QString& text, const QString& caption,
                                      Buttons buttons, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // The texts hold file names, which are never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    setIcon(box, icon);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Esc or the close box: the set's way out.
        return buttons == Buttons::Ok      ? Answer::Ok
               : buttons == Buttons::YesNo ? Answer::No
                                           : Answer::Cancel;
    }
}

int QtDialogs::choose(QWidget* parent, const QString& text, const QString& caption,
                      const QStringList& buttons, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    setIcon(box, icon);
    QList<QAbstractButton*> pressed;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        QPushButton* button =
            box.addButton(buttons.at(i), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        if (i == 0)
            box.setDefaultButton(button);
        if (last)
            box.setEscapeButton(button);
        pressed.append(button);
    }
    box.exec();
    const qsizetype index = pressed.indexOf(box.clickedButton());
    return index < 0 ? int(buttons.size()) - 1 : int(index);
}

namespace {

// A pattern that matches without regard to case: "*.txt" as "*.[tT][xX][tT]".
// "*.*", which means every file where the pattern comes from, is "*" here,
// where names need no dot.
QString anyCase(const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString result;
    for (const QChar c : pattern) {
        if (c.toLower() != c.toUpper())
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

} // namespace

QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = anyCase(pattern.trimmed());
        // Qt reads the patterns from the last brackets and, with the details
        // hidden, shows what stands before them: the label as written.
        result.append(parts.at(i) + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    }
    return result;
}

namespace {

// The Encoding list as a row of the dialog's own grid, under the file type:
// the desktop's dialogs have no place for it, so the dialog is Qt's then.
QComboBox* addEncodingList(QFileDialog& box, const Dialogs::FileDialog& dialog)
{
    if (dialog.encodings.isEmpty())
        return nullptr;
    box.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return nullptr;
    auto* list = new QComboBox(&box);
    list->setObjectName(QStringLiteral("encodingCombo"));
    list->addItems(dialog.encodings);
    list->setCurrentIndex(std::max<qsizetype>(0, dialog.encodings.indexOf(dialog.encoding)));
    auto* label = new QLabel(QStringLiteral("&Encoding:"), &box);
    label->setBuddy(list);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

std::optional<QString> runFileDialog(QWidget* parent, Dialogs::FileDialog& dialog,
                                     QFileDialog::AcceptMode mode)
{
    QFileDialog box(parent, dialog.title, dialog.initialDirectory);
    QComboBox* encodings = addEncodingList(box, dialog);
    box.setAcceptMode(mode);
    // An open dialog accepts a name that does not exist; reading it reports that.
    box.setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite question.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    box.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = nameFilters(dialog.filter);
    box.setNameFilters(filters);
    if (dialog.filterIndex >= 1 && dialog.filterIndex <= filters.size())
        box.selectNameFilter(filters.at(dialog.filterIndex - 1));
    // Opening, a typed name is first taken as it stands: the default
    // extension only goes on a name that does not exist without it.
    if (mode == QFileDialog::AcceptSave)
        box.setDefaultSuffix(dialog.defaultExtension);
    if (!dialog.fileName.isEmpty())
        box.selectFile(dialog.fileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    if (encodings)
        dialog.encoding = encodings->currentText();
    const QString chosen = box.selectedFiles().constFirst();
    const QFileInfo info(chosen);
    if (mode == QFileDialog::AcceptOpen && !dialog.defaultExtension.isEmpty() && !info.exists() &&
        info.suffix().isEmpty())
        return chosen + QLatin1Char('.') + dialog.defaultExtension;
    return chosen;
}

} // namespace

std::optional<QString> QtDialogs::openFileName(QWidget* parent, FileDialog& dialog)
{
    return runFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::saveFileName(QWidget* parent, FileDialog& dialog)
{
    return runFileDialog(parent, dialog, QFileDialog::AcceptSave);
}

std::optional<QFont> QtDialogs::fontDialog(QWidget* parent, const QFont& initial)
{
    bool accepted = false;
    QFont font =
        QFontDialog::getFont(&accepted, initial, parent, QString(), QFontDialog::ScalableFonts);
    if (!accepted)
        return std::nullopt;
    // The document font has no effects: the dialog offers them, the editor ignores them.
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

std::optional<QColor> QtDialogs::colorDialog(QWidget* parent, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, parent);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

bool QtDialogs::printerSetup(QWidget* parent, QPrinter& printer)
{
    PrinterSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

int QtDialogs::execModal(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace platform
