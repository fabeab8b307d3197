// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/CaretIndicator.h"

#include "platform/RichEdit.h"

namespace documents {

QString caretPositionText(const platform::RichEdit& editor)
{
    const QPoint caret = editor.caretPos();
    return QStringLiteral("%1, %2").arg(caret.y() + 1).arg(caret.x() + 1);
}

} // namespace documents
