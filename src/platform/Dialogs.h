#pragma once

#include <QString>

class QWidget;

namespace platform {

// Every modal question, notice and error box goes through this seam; the
// program is given one, tests give a scripted one that records each box.
class Dialogs
{
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Error, Warning, Information, Question };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;

    virtual Answer messageBox(QWidget* parent, const QString& text, const QString& caption,
                              Buttons buttons, Icon icon) = 0;
};

// The real boxes, shown with Qt.
class QtDialogs : public Dialogs
{
public:
    Answer messageBox(QWidget* parent, const QString& text, const QString& caption,
                      Buttons buttons, Icon icon) override;
};

} // namespace platform
