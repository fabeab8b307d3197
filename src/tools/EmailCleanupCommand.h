// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace documents {
class Workspace;
}
namespace platform {
class Dialogs;
}

namespace tools {

// Tools > E-mail (Forward) Cleanup: rewrites the whole text of the active editor
// with emailCleanup(), ignoring the selection. No question, no result message
// and no busy cursor. The change leaves no undo record and marks the document
// modified; a text the cleanup would not change is left alone, flag included.
// The caret ends at the start of the document.
void toolsCleanupClick(documents::Workspace& workspace, platform::Dialogs& dialogs);

} // namespace tools
