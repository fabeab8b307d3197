// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintilla.h>

class QMenu;

namespace platform {

class RichEdit;

// The component inside a RichEdit. It exists to show the editor's own pop-up
// menu and to be recognised by the editor's accessibility interface.
class RichEditView : public QsciScintilla
{
public:
    explicit RichEditView(RichEdit* owner);
    RichEdit* owner() const { return m_owner; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The owner hears of a key release and a mouse press after the component
    // has handled them (the caret is in its new place by then).
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RichEdit* m_owner;
};

// Installs the accessibility factory for RichEditView (once per process; must
// run after the first QsciScintilla exists so it is asked before QScintilla's own).
void installRichEditAccessibility();

} // namespace platform
