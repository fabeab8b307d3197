// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowPlacement.h"

#include <QWidget>

namespace platform {

void centerOnWindow(QWidget* window, const QWidget* owner)
{
    // Before its first showing a window has not taken its size from its
    // layout yet; it takes it now, as showing would, so that it is centred
    // at the size it will show at.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect main = owner->frameGeometry();
    const QRect own = window->frameGeometry();
    window->move(main.left() + main.width() / 2 - own.width() / 2,
                 main.top() + main.height() / 2 - own.height() / 2);
}

void showModeless(QWidget* window, const QWidget* owner, const std::function<void()>& opening)
{
    // The frame counts in the centring, and it is known once the window
    // exists (winId() creates it), even before its first showing.
    window->winId();
    centerOnWindow(window, owner);
    if (!window->isVisible())
        opening();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
