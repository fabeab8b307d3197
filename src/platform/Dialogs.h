// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace platform {

// Every modal question, notice and error box goes through this seam; the
// program is given one, tests give a scripted one that records each box.
class Dialogs
{
public:
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Icon
    {
        None,
        Error,
        Warning,
        Information,
        Question
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };

    virtual ~Dialogs() = default;

    virtual Answer messageBox(QWidget* parent, const QString& text, const QString& caption,
                              Buttons buttons, Icon icon) = 0;
    // A question whose buttons say what each answer does; the last one is the
    // way out (Esc, the close box). Returns the index of the button pressed.
    virtual int choose(QWidget* parent, const QString& text, const QString& caption,
                       const QStringList& buttons, Icon icon) = 0;

    // An open or save dialog. The filter is in the "Label|*.a;*.b|Label|*.c" form
    // and filterIndex counts from 1. No answer when the user cancels. With
    // encodings given, the dialog offers them in an Encoding list, encoding
    // selected; on return encoding holds the one chosen.
    struct FileDialog
    {
        QString title; // empty: the platform's default
        QString initialDirectory;
        QString fileName;
        QString filter;
        int filterIndex = 1;
        QString defaultExtension; // without the dot
        bool readOnlyBox = false;
        QStringList encodings;
        QString encoding;
    };
    virtual std::optional<QString> openFileName(QWidget* parent, FileDialog& dialog) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, FileDialog& dialog) = 0;

    // The font dialog (face, style and size; no colour or effects) and the
    // colour dialog, each opening on the value given. No answer on Cancel.
    virtual std::optional<QFont> fontDialog(QWidget* parent, const QFont& initial) = 0;
    virtual std::optional<QColor> colorDialog(QWidget* parent, const QColor& initial) = 0;

    // The system's printer set-up on the printer given (paper, orientation,
    // printer); false on Cancel, the printer then unchanged.
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;

    // Runs one of our own modal forms (the unlock prompt, ...) to its end and
    // returns its result (QDialog::Accepted or Rejected).
    virtual int execModal(QDialog& dialog) = 0;
};

// The real boxes, shown with Qt.
class QtDialogs : public Dialogs
{
public:
    Answer messageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons,
                      Icon icon) override;
    int choose(QWidget* parent, const QString& text, const QString& caption,
               const QStringList& buttons, Icon icon) override;
    std::optional<QString> openFileName(QWidget* parent, FileDialog& dialog) override;
    std::optional<QString> saveFileName(QWidget* parent, FileDialog& dialog) override;
    std::optional<QFont> fontDialog(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> colorDialog(QWidget* parent, const QColor& initial) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;
    int execModal(QDialog& dialog) override;
};

// "Label|patterns|Label|patterns" as Qt's name filters, "Label (*.[aA] *.[bB])":
// the label as written before the patterns, which match in any case.
QStringList nameFilters(const QString& filter);

} // namespace platform
