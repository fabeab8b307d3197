// SPDX-License-Identifier: GPL-3.0-or-later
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
    // A damaged file's bytes go through the cleanup as they are, so the lines it
    // keeps are saved as they were read.
    const QString text = editor->byteExactText();
    const QString result = emailCleanup(text);
    if (result == text)
        return;
    // One edit of the stretch that changed: no undo record, the modified flag
    // set as typing sets it.
    editor->setByteExactText(result);
    // The cleaned mail is read from the top.
    editor->select(0, 0);
}

} // namespace tools
