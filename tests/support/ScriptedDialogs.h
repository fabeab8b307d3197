#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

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
    QQueue<Answer> answers;

    Answer messageBox(QWidget*, const QString& text, const QString& caption, Buttons buttons,
                      Icon icon) override
    {
        boxes.append({text, caption, buttons, icon});
        if (!answers.isEmpty())
            return answers.dequeue();
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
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
