#include "tools/EmailCleanupCommand.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"
#include "tools/EmailCleanup.h"

namespace tools {

void toolsCleanupClick(documents::Workspace& workspace, platform::Dialogs& /*dialogs: no boxes*/)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    const QString text = editor->text();
    const QString result = emailCleanup(text);
    if (result == text)
        return;
    // One replacement of the whole text: no undo record, the modified flag set as
    // typing sets it.
    editor->selectAll();
    editor->setSelText(result);
    // The cleaned mail is read from the top.
    editor->select(0, 0);
}

} // namespace tools
