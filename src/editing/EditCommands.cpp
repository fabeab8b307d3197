// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/EditCommands.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace editing {

EditCommands::EditCommands(documents::Workspace& workspace,
                           std::function<bool()> replaceWindowVisible, QObject* parent)
    : QObject(parent), m_workspace(workspace),
      m_replaceWindowVisible(std::move(replaceWindowVisible))
{
}

void EditCommands::setItems(const Items& editMenu, const Items& rightClickMenu)
{
    m_editMenu = editMenu;
    m_rightClickMenu = rightClickMenu;
}

// Nothing here checks for a null active editor, so this relies on a tab always existing. The
// caretMoved signal lets listeners refresh the caret position, since undo gives no selection
// notice.
void EditCommands::editUndoClick()
{
    m_workspace.activeEditor()->undo();
    Q_EMIT caretMoved();
}

// While the Find and Replace window shows, the clipboard keys belong to its boxes, so Cut and Copy
// only act when it is hidden.
void EditCommands::editCutClick()
{
    if (!m_replaceWindowVisible())
        m_workspace.activeEditor()->cut();
}

void EditCommands::editCopyClick()
{
    if (!m_replaceWindowVisible())
        m_workspace.activeEditor()->copy();
}

void EditCommands::editPasteClick()
{
    if (m_replaceWindowVisible())
        return;
    platform::RichEdit* editor = m_workspace.activeEditor();
    // The selection start before pasting is where the pasted text begins, even when it replaces a
    // selection. For example, with the caret at 10, pasting "abc" gives after 13, so select(10, 3)
    // covers exactly the pasted text.
    const qsizetype before = editor->selStart();
    editor->paste();
    const qsizetype after = editor->selStart();
    // Pasted text takes the document's font and colour; every character of a
    // document here already has them, so selecting the pasted text and leaving
    // the caret behind it is all that remains.
    editor->select(before, after - before);
    editor->setSelStart(after);
}

void EditCommands::editSelectAllClick()
{
    m_workspace.activeEditor()->selectAll();
}

// A null editor or an empty selection disables Cut and Copy. Paste is enabled only when the
// clipboard has data holding text. A null mimeData counts as no text.
void EditCommands::grey(const Items& items)
{
    platform::RichEdit* editor = m_workspace.activeEditor();
    const bool selection = editor && editor->selLength() > 0;
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    const bool text = clipboard && clipboard->hasText();
    if (items.cut)
        items.cut->setEnabled(selection);
    if (items.copy)
        items.copy->setEnabled(selection);
    if (items.paste)
        items.paste->setEnabled(text);
}

// While locked, greying is skipped so the items stay disabled.
void EditCommands::editClick()
{
    if (!m_locked)
        grey(m_editMenu);
}

void EditCommands::PopupMenuRightClickPopup()
{
    if (!m_locked)
        grey(m_rightClickMenu);
}

} // namespace editing
