// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QAction;

namespace documents {
class Workspace;
}

namespace editing {

// Undo, Cut, Copy, Paste and Select All on the active editor, and the greying
// of Cut, Copy and Paste in the Edit menu and the right-click menu.
class EditCommands : public QObject
{
    Q_OBJECT
public:
    struct Items
    {
        QAction* cut = nullptr;
        QAction* copy = nullptr;
        QAction* paste = nullptr;
    };

    // replaceWindowVisible: while the Find and Replace window shows, the
    // clipboard commands do nothing (its boxes take the clipboard keys).
    EditCommands(documents::Workspace& workspace, std::function<bool()> replaceWindowVisible,
                 QObject* parent = nullptr);

    // The items greyed by the rule: those of the Edit menu and those of the right-click menu.
    void setItems(const Items& editMenu, const Items& rightClickMenu);

    void editUndoClick();
    void editCutClick();
    void editCopyClick();
    void editPasteClick();
    void editSelectAllClick();
    // The Edit menu, or the right-click menu, is about to open: its items are
    // greyed or not by what the document allows.
    void editClick();
    void PopupMenuRightClickPopup();
    // While locked the lock has disabled every item, and greying, which
    // enables items too, leaves them alone.
    void setLocked(bool locked) { m_locked = locked; }

Q_SIGNALS:
    // Undo moved the caret without a selection notice of its own.
    void caretMoved();

private:
    void grey(const Items& items);

    documents::Workspace& m_workspace;
    std::function<bool()> m_replaceWindowVisible;
    Items m_editMenu;
    Items m_rightClickMenu;
    bool m_locked = false;
};

} // namespace editing
