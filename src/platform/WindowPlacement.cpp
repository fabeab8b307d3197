// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowPlacement.h"

#include <QWidget>

namespace platform {

void centerOnWindow(QWidget* window, const QWidget* owner)
{
    const QRect main = owner->frameGeometry();
    const QRect own = window->frameGeometry();
    window->move(main.left() + main.width() / 2 - own.width() / 2,
                 main.top() + main.height() / 2 - own.height() / 2);
}

} // namespace platform
