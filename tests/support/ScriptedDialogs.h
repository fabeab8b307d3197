// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace testsupport {

// Records every box and answers from a queue; with the queue empty it answers
// the button set's way out (OK, or Cancel / No), so no test ever blocks.
class ScriptedDialogs : public platform::Dialogs
{
public:
    struct Box
    {
        QString text;
        QString caption;
        Buttons buttons;
        Icon icon;
    };

    QList<Box> boxes;
    QList<Answer> answers;
    // File dialogs: each shown dialog is recorded and answered from the queue
    // (an empty optional, or an empty queue, is Cancel); the Encoding chosen
    // from encodings, when one is queued there (else the one selected stays).
    QList<FileDialog> fileDialogs;
    QList<std::optional<QString>> fileNames;
    QStringList encodings;
    // Runs while a box or a file dialog is open, as if something happened
    // meanwhile (a second start handing over a file, say).
    std::function<void()> whileOpen;

    Answer messageBox(QWidget*, const QString& text, const QString& caption, Buttons buttons,
                      Icon icon) override
    {
        boxes.append({text, caption, buttons, icon});
        runWhileOpen();
        if (!answers.isEmpty())
            return answers.takeFirst();
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }

    // Questions with buttons of their own: each recorded (its text in boxes too,
    // with Buttons::OkCancel) with its buttons, answered from the list by index;
    // with the list empty, the last button (the way out).
    QList<QStringList> choiceButtons;
    QList<int> choices;

    int choose(QWidget*, const QString& text, const QString& caption, const QStringList& buttons,
               Icon icon) override
    {
        boxes.append({text, caption, Buttons::OkCancel, icon});
        choiceButtons.append(buttons);
        runWhileOpen();
        return choices.isEmpty() ? int(buttons.size()) - 1 : choices.takeFirst();
    }

    std::optional<QString> openFileName(QWidget*, FileDialog& dialog) override
    {
        return nextFileName(dialog);
    }
    std::optional<QString> saveFileName(QWidget*, FileDialog& dialog) override
    {
        return nextFileName(dialog);
    }

    std::optional<QString> nextFileName(FileDialog& dialog)
    {
        fileDialogs.append(dialog);
        runWhileOpen();
        if (!encodings.isEmpty())
            dialog.encoding = encodings.takeFirst();
        return fileNames.isEmpty() ? std::nullopt : fileNames.takeFirst();
    }

    // Font and colour dialogs: what each opened on, answered from the lists.
    QList<QFont> fontDialogs;
    QList<std::optional<QFont>> fonts;
    QList<QColor> colorDialogs;
    QList<std::optional<QColor>> colors;

    std::optional<QFont> fontDialog(QWidget*, const QFont& initial) override
    {
        fontDialogs.append(initial);
        return fonts.isEmpty() ? std::nullopt : fonts.takeFirst();
    }
    std::optional<QColor> colorDialog(QWidget*, const QColor& initial) override
    {
        colorDialogs.append(initial);
        return colors.isEmpty() ? std::nullopt : colors.takeFirst();
    }

    // Printer set-up: how often it was shown, answered from the list (an empty
    // list is Cancel). A script may change the printer as the user would.
    int printerSetupsShown = 0;
    QList<std::function<bool(QPrinter&)>> printerSetups;

    bool printerSetup(QWidget*, QPrinter& printer) override
    {
        ++printerSetupsShown;
        return printerSetups.isEmpty() ? false : printerSetups.takeFirst()(printer);
    }

    // Our own modal forms: the object name of each one run, in order, and a
    // script per run that plays the user (fills in fields, presses a button)
    // and returns the result; with no script left the form is cancelled.
    QStringList modalsShown;
    QList<std::function<int(QDialog&)>> modalScripts;

    int execModal(QDialog& dialog) override
    {
        modalsShown.append(dialog.objectName());
        if (modalScripts.isEmpty())
            return QDialog::Rejected;
        return modalScripts.takeFirst()(dialog);
    }

    void runWhileOpen()
    {
        if (whileOpen)
            std::exchange(whileOpen, {})();
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Box& box : boxes)
            result.append(box.text);
        return result;
    }
};

} // namespace testsupport
