// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace platform {
class RichEdit;
}

namespace documents {

class Workspace;

// The caret's place as the status bar shows it: display line, ", ", column, from 1.
QString caretPositionText(const platform::RichEdit& editor);

// The status bar's caret panel: the active document's caret place, kept up to
// date as the editors ask; blank while concealed (the window is locked), since
// a locked window tells nothing of its documents.
class CaretPanel : public QObject
{
    Q_OBJECT
public:
    CaretPanel(Workspace& workspace, QLabel* label, QObject* parent = nullptr);

    void update();
    void setConcealed(bool concealed);

private:
    Workspace& m_workspace;
    QLabel* m_label;
    bool m_concealed = false;
};

} // namespace documents
