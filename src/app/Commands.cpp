// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Commands.h"

#include "app/mainform2.h"
#include "documents/FileCommands.h"
#include "editing/EditCommands.h"
#include "editing/gotoform.h"
#include "editing/replaceform.h"
#include "editing/ViewOptions.h"
#include "info/aboutform.h"
#include "info/readmeform.h"
#include "printing/printform.h"
#include "tools/DateTimeCommands.h"
#include "tools/EmailCleanupCommand.h"
#include "tools/TextToolCommands.h"
#include "tray/MinLock.h"
#include "tray/minlockpasswordform.h"

namespace app {

namespace {

using K = Command::Kind;
using M = TfrmMain;

// The text tools take the documents and the dialogs.
template <void (*Tool)(documents::Workspace&, platform::Dialogs&)> void tool(M& m)
{
    // Tool is fixed at compile time, so each instantiation, such as
    // tool<tools::toolsCleanupClick>, is a separate function that takes only the main window. It
    // fills the table's handler slot as a plain function with no captured state, and hands every
    // text tool the same workspace and dialogs.
    Tool(m.workspace(), m.dialogs());
}

// The date and time insertions use the same pattern, with a member-function pointer of
// DateTimeInsertion as the template argument, called on the window's dateTime() object. The Insert
// tree and the date and time button's pop-up name the same six instantiations, so dateShort and
// Short1, for example, both run insertDateClick.
template <void (tools::DateTimeInsertion::*Insert)()> void insert(M& m)
{
    (m.dateTime().*Insert)();
}

using tools::DateTimeInsertion;

// Rows are read in order, so each menu comes before the rows that name it as their menu: "file"
// before "fileNew", "insertDate" before "dateShort", and each Popup row before its items. A
// Submenu row with an empty menu field goes in the menu bar. Separator rows give only their menu.
// Shared rows repeat the name of an item made earlier (helpReadMe, helpAbout) and carry no caption
// of their own. Button lefts grow along one row: 8, 33, 58 and 83 are one ToolButtonSize (25)
// apart, so those buttons touch, while the step from 83 to 116 leaves 8 more.
const Command Table[] = {
    // clang-format off
    {K::Submenu, "file", "", "&File"},
    {K::Item, "fileNew", "file", "&New", "Ctrl+N", "New|Open a new file for typing",
     {"btnNew", 8, "New|Open a new, blank file for typing"}, "document-new", "New",
     [](M& m) { m.fileCommands().fileNewClick(); }},
    {K::Item, "fileOpen", "file", "&Open...", "Ctrl+O", "Open|Open an existing file for editng",
     {"btnOpen", 33, "Open|Open an existing file for editing"}, "document-open", "Open",
     [](M& m) { m.fileCommands().fileOpenClick(); }},
    {K::Submenu, "fileReopen", "file", "&Reopen", "", "", {}, "document-open-recent", "Reopen"},
    {K::Item, "fileSave", "file", "&Save", "Ctrl+S", "Save|Save the current file to disk",
     {"btnSave", 58, "Save|Save the current file"}, "document-save", "Save",
     [](M& m) { m.fileCommands().fileSaveClick(); }},
    {K::Item, "fileSaveAs", "file", "Save &As...", "Ctrl+Alt+S",
     "Save As|Save the current file to disk with a different name", {}, "document-save-as",
     "Save As", [](M& m) { m.fileCommands().fileSaveAsClick(); }},
    {K::Item, "fileClose", "file", "&Close", "Ctrl+F4", "Close|Close the current file",
     {"btnClose", 83, "Close|Close the current file and open a new file"}, "document-close",
     "Close", [](M& m) { m.fileCommands().fileCloseClick(); }},
    {K::Separator, "", "file"},
    {K::Item, "filePrint", "file", "&Print...", "Ctrl+P", "Print|Print the current file",
     {"btnPrint", 116, "Print|Print the file or change printer settings"}, "document-print",
     "Print", [](M& m) { m.frmPrint().showFromCommand(); }},
    {K::Separator, "", "file"},
    {K::Item, "fileExit", "file", "E&xit", "", "", {}, "application-exit", "Exit",
     [](M& m) { m.fileExitClick(); }},

    {K::Submenu, "edit", "", "&Edit"},
    {K::Item, "editUndo", "edit", "&Undo", "Ctrl+Z", "Undo|Undo the last operation",
     {"btnUndo", 149, "Undo|Undo the last operation"}, "edit-undo", "Undo",
     [](M& m) { m.editCommands().editUndoClick(); }},
    {K::Separator, "", "edit"},
    {K::Item, "editCut", "edit", "Cu&t", "Ctrl+X", "Cut|Cut the selected text to the clipboard",
     {"btnCut", 174, "Cut|Cut the selected text onto the clipboard"}, "edit-cut", "Cut",
     [](M& m) { m.editCommands().editCutClick(); }},
    {K::Item, "editCopy", "edit", "&Copy", "Ctrl+C", "Copy|Copy the selected text to the clipboard",
     {"btnCopy", 199, "Copy|Copy the selected text to the clipboard"}, "edit-copy", "Copy",
     [](M& m) { m.editCommands().editCopyClick(); }},
    {K::Item, "editPaste", "edit", "&Paste", "Ctrl+V",
     "Paste|Paste text from the clipboard into the current file",
     {"btnPaste", 224, "Paste|Paste text from the clipboard into the current file"}, "edit-paste",
     "Paste", [](M& m) { m.editCommands().editPasteClick(); }},
    {K::Item, "editSelectAll", "edit", "&Select All", "Ctrl+A",
     "Select All|Select all text in the current file", {}, "edit-select-all", "Select All",
     [](M& m) { m.editCommands().editSelectAllClick(); }},
    {K::Separator, "", "edit"},
    {K::Item, "editReplace", "edit", "&Find and Replace...", "Ctrl+F",
     "Find and Replace|Find and replace text within the file",
     {"btnReplace", 257, "Find and Replace|Find and replace text within the file"},
     "edit-find-replace", "Find and Replace", [](M& m) { m.frmReplace().showFromCommand(); }},
    {K::Item, "editGoto", "edit", "&Go To Line...", "Ctrl+G", "Go To Line|Go to a certain line in the file",
     {"btnGoto", 282, "Go To Line|Go to a certain line in the file"}, "go-jump", "Go To Line",
     [](M& m) { m.frmGoto().showFromCommand(); }},

    {K::Submenu, "view", "", "&View"},
    {K::Check, "viewToolbar", "view", "&Toolbar", "F2", "Hide or show the toolbar", {}, "", "Toolbar",
     [](M& m) { m.viewOptions().viewToolbarClick(); }},

    {K::Submenu, "options", "", "&Options"},
    {K::Check, "optionsWordWrap", "options", "&Word Wrap", "Ctrl+W", "Word Wrap|Toggle word wrap on/off",
     {}, "format-justify-left", "Word Wrap", [](M& m) { m.viewOptions().optionsWordWrapClick(); }},
    {K::Item, "optionsFontChange", "options", "&Font Type/Size/Style...", "",
     "Font Type/Size/Style|Change the type, size, or style of the text",
     {"btnFont", 315, "Font Type/Size/Style|Change the font type, size, or style"},
     "preferences-desktop-font", "Font Type/Size/Style",
     [](M& m) { m.viewOptions().optionsFontChangeClick(); }},
    {K::Submenu, "optionsColors", "options", "&Colors", "", "", {}, "", "Colors"},
    {K::Item, "colorsFont", "optionsColors", "&Font...", "", "Font|Change the color of the text", {},
     "", "Font", [](M& m) { m.viewOptions().colorsFontClick(); }},
    {K::Item, "colorsBackground", "optionsColors", "&Background...", "",
     "Background|Change the color of the background", {}, "", "Background",
     [](M& m) { m.viewOptions().colorsBackgroundClick(); }},
    {K::Item, "optionsMinLockPassword", "options", "&MinLock Password", "",
     "MinLock Password|Change the MinLock password", {}, "dialog-password", "MinLock Password",
     [](M& m) { m.frmMinLockPassword().showFromCommand(); }},

    {K::Submenu, "tools", "", "&Tools"},
    {K::Item, "toolsCleanup", "tools", "&E-mail (Forward) Cleanup", "",
     "Clean up hard to read forwards or other e-mails", {}, "", "E-mail (Forward) Cleanup",
     tool<tools::toolsCleanupClick>},
    {K::Submenu, "toolsWordCount", "tools", "Word &Count", "", "", {}, "", "Word Count"},
    {K::Item, "wordcount5Letters", "toolsWordCount", "5 &Characters = 1 Word", "",
     "5 = 1|Count the words in the file using 5 characters = 1 word", {}, "", "5 Characters = 1 Word",
     tool<tools::wordcount5LettersClick>},
    {K::Item, "wordcountEachWord", "toolsWordCount", "&Each Individual Word", "",
     "Each Word|Count words in the file; each individual word counts", {}, "", "Each Individual Word",
     tool<tools::wordcountEachWordClick>},

    {K::Submenu, "programming", "", "&Programming"},
    {K::Item, "programmingLinesOfCode", "programming", "&Lines-of-Code Count", "",
     "Count the lines of code in the file", {}, "", "Lines-of-Code Count",
     tool<tools::programmingLinesOfCodeClick>},
    {K::Item, "programmingHTMLSkeleton", "programming", "&HTML Skeleton", "",
     "Insert an HTML Skeleton to save time creating web pages", {}, "", "HTML Skeleton",
     tool<tools::programmingHTMLSkeletonClick>},
    {K::Item, "programmingWebReadyCode", "programming", "&Web-Ready Code", "",
     "Modify the file so that it will be ready to paste into a web page", {}, "", "Web-Ready Code",
     tool<tools::programmingWebReadyCodeClick>},

    // The insert tree: in the main menu with the keys, and again in the date and
    // time button's pop-up, with the same captions and hints.
    {K::Submenu, "insert", "", "&Insert"},
    {K::Submenu, "insertDate", "insert", "&Date", "Ctrl+D", "Date|Insert the current date into the file",
     {}, "", "Date"},
    {K::Item, "dateShort", "insertDate", "&Short", "", "Short Date|Insert the date in short format",
     {}, "", "Short", insert<&DateTimeInsertion::insertDateClick>},
    {K::Item, "dateLong", "insertDate", "&Long", "", "Long Date|Insert the date in long format", {},
     "", "Long", insert<&DateTimeInsertion::dateLongClick>},
    {K::Submenu, "insertTime", "insert", "&Time", "Ctrl+T", "Time|Insert the current time into the file",
     {}, "", "Time"},
    {K::Item, "timeShort", "insertTime", "&Short", "", "Short Time|Insert the time in short format",
     {}, "", "Short", insert<&DateTimeInsertion::insertTimeClick>},
    {K::Item, "timeLong", "insertTime", "&Long", "", "Long Time|Insert the time in long format", {},
     "", "Long", insert<&DateTimeInsertion::timeLongClick>},
    {K::Submenu, "insertDateAndTime", "insert", "Date A&nd Time", "Ctrl+Alt+D",
     "Date And Time|Insert the current date and time into the file", {}, "", "Date And Time"},
    {K::Item, "dateandtimeShort", "insertDateAndTime", "&Short", "",
     "Short Date and Time|Insert the date and time in short format", {}, "", "Short",
     insert<&DateTimeInsertion::dateandtimeShortClick>},
    {K::Item, "dateandtimeLong", "insertDateAndTime", "&Long", "",
     "Long Date and Time|Insert the date and time in long format", {}, "", "Long",
     insert<&DateTimeInsertion::dateandtimeLongClick>},

    {K::Submenu, "help", "", "&Help"},
    {K::Item, "helpReadMe", "help", "&ReadMe", "F1", "", {}, "help-contents", "ReadMe",
     [](M& m) { m.showInformationWindow(m.frmReadMe()); }},
    {K::Separator, "", "help"},
    {K::Item, "helpAbout", "help", "&About...", "", "", {}, "help-about", "About",
     [](M& m) { m.showInformationWindow(m.frmAbout()); }},

    {K::Popup, "PopupMenuDateAndTime", ""},
    {K::Submenu, "Date", "PopupMenuDateAndTime", "&Date", "Ctrl+D", "Date|Insert the current date into the file",
     {}, "", "Date"},
    {K::Item, "Short1", "Date", "&Short", "", "Short Date|Insert the date in short format", {}, "",
     "Short", insert<&DateTimeInsertion::insertDateClick>},
    {K::Item, "Long1", "Date", "&Long", "", "Long Date|Insert the date in long format", {}, "",
     "Long", insert<&DateTimeInsertion::dateLongClick>},
    {K::Submenu, "Time", "PopupMenuDateAndTime", "&Time", "Ctrl+T", "Time|Insert the current time into the file",
     {}, "", "Time"},
    {K::Item, "Short2", "Time", "&Short", "", "Short Time|Insert the time in short format", {}, "",
     "Short", insert<&DateTimeInsertion::insertTimeClick>},
    {K::Item, "Long2", "Time", "&Long", "", "Long Time|Insert the time in long format", {}, "",
     "Long", insert<&DateTimeInsertion::timeLongClick>},
    {K::Submenu, "DateAndTime", "PopupMenuDateAndTime", "Date A&nd Time", "Ctrl+Alt+D",
     "Date And Time|Insert the current date and time into the file", {}, "", "Date And Time"},
    {K::Item, "Short3", "DateAndTime", "&Short", "",
     "Short Date and Time|Insert the date and time in short format", {}, "", "Short",
     insert<&DateTimeInsertion::dateandtimeShortClick>},
    {K::Item, "Long3", "DateAndTime", "&Long", "",
     "Long Date and Time|Insert the date and time in long format", {}, "", "Long",
     insert<&DateTimeInsertion::dateandtimeLongClick>},

    {K::Popup, "PopupMenuHelp", ""},
    {K::Shared, "helpReadMe", "PopupMenuHelp"},
    {K::Separator, "", "PopupMenuHelp"},
    {K::Shared, "helpAbout", "PopupMenuHelp"},

    {K::Popup, "PopupMenuRightClick", ""},
    {K::Item, "rightclickCut", "PopupMenuRightClick", "Cu&t", "", "", {}, "edit-cut", "Cut",
     [](M& m) { m.editCommands().editCutClick(); }},
    {K::Item, "rightclickCopy", "PopupMenuRightClick", "&Copy", "", "", {}, "edit-copy", "Copy",
     [](M& m) { m.editCommands().editCopyClick(); }},
    {K::Item, "rightclickPaste", "PopupMenuRightClick", "&Paste", "", "", {}, "edit-paste", "Paste",
     [](M& m) { m.editCommands().editPasteClick(); }},

    {K::Popup, "PopupMenuTrayIcon", ""},
    {K::Item, "restore", "PopupMenuTrayIcon", "&Open Noteloom", "", "", {}, "", "Open Noteloom",
     [](M& m) { m.minLock().restoreClick(); }},
    // File > Exit, locked or not.
    {K::Item, "exit", "PopupMenuTrayIcon", "&Exit", "", "", {}, "application-exit", "Exit",
     [](M& m) { m.fileExitClick(); }},

    // Tool buttons of their own, after the ones that share a menu item's command.
    {K::Button, "", "", "", "", "",
     {"btnDateAndTime", 464, "Insert Date/Time|Insert the date, time, or both into the document"},
     "x-office-calendar", "Insert Date/Time", [](M& m) { m.btnDateAndTimeClick(); }},
    {K::Button, "", "", "", "", "", {"btnHelp", 497, "Help|Help and information about Noteloom"},
     "help-contents", "Help", [](M& m) { m.btnHelpClick(); }},
    {K::Button, "", "", "", "", "", {"btnMinLock", 530, "MinLock|MinLock Noteloom for security"},
     "system-lock-screen", "MinLock", [](M& m) { m.minLock().btnMinLockClick(); }},
    // clang-format on
};

} // namespace

// The array has static storage and its rows hold only string literals and functions, so the
// returned span stays valid for the whole run. Every caller sees the same rows in the same order.
// The span's size comes from the array itself, so adding a row needs no count changed elsewhere.
std::span<const Command> commandTable()
{
    return Table;
}

} // namespace app
