// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/CaretIndicator.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"

#include <QLabel>

namespace documents {

// The caret's y is the line and x the column, both shown one higher; a caret at QPoint(4, 2) gives
// "3, 5".
QString caretPositionText(const platform::RichEdit& editor)
{
    const QPoint caret = editor.caretPos();
    return QStringLiteral("%1, %2").arg(caret.y() + 1).arg(caret.x() + 1);
}

CaretPanel::CaretPanel(Workspace& workspace, QLabel* label, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_label(label)
{
    connect(&m_workspace, &Workspace::caretUpdateRequested, this, &CaretPanel::update);
}

void CaretPanel::update()
{
    // Concealment wins over any editor; with no active editor the label keeps whatever it showed
    // last.
    if (m_concealed)
        m_label->clear();
    else if (const platform::RichEdit* editor = m_workspace.activeEditor())
        m_label->setText(caretPositionText(*editor));
}

void CaretPanel::setConcealed(bool concealed)
{
    // Refreshes at once rather than waiting for the next caret update request.
    m_concealed = concealed;
    update();
}

} // namespace documents
