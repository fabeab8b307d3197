// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace documents {
class Workspace;
}
namespace platform {
class Dialogs;
}

namespace tools {

// Menu handlers for the active editor; each does nothing without one.

// Word Count: report a count of the whole document; nothing is changed.
void wordcount5LettersClick(documents::Workspace& workspace, platform::Dialogs& dialogs);
void wordcountEachWordClick(documents::Workspace& workspace, platform::Dialogs& dialogs);

// Programming: report the lines of code of the whole document.
void programmingLinesOfCodeClick(documents::Workspace& workspace, platform::Dialogs& dialogs);
// Rewrite the whole document for pasting into a page, as one edit without an
// undo record; the caret ends after the closing "</pre>" line.
void programmingWebReadyCodeClick(documents::Workspace& workspace, platform::Dialogs& dialogs);
// Insert the page template where the selection starts; the selected text stays,
// unselected, after it and the caret ends after the template.
void programmingHTMLSkeletonClick(documents::Workspace& workspace, platform::Dialogs& dialogs);

} // namespace tools
