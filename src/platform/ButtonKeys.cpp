// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace platform {

namespace {

// Consumes Enter or keypad Enter, with no other modifier, on the watched push button by clicking
// it; every other event passes on to the default handling.
class EnterPressesButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Keypad Enter carries KeypadModifier, so that bit is masked out; Shift+Enter or
        // Ctrl+Enter still goes on as normal.
        if (!enter || !button || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        button->click();
        return true;
    }
};

} // namespace

void pressOnlyWhenFocused(QPushButton* button)
{
    // With autoDefault and default off, the dialog no longer clicks this button on an Enter
    // pressed elsewhere; the filter is parented to the button and goes with it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(new EnterPressesButton(button));
}

} // namespace platform
