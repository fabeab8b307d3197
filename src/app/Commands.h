// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <span>

namespace documents {
class FileCommands;
class Workspace;
} // namespace documents

namespace editing {
class EditCommands;
class TfrmGoto;
class TfrmReplace;
class ViewOptions;
} // namespace editing

namespace platform {
class Dialogs;
}

namespace printing {
class TfrmPrint;
}

namespace tools {
class DateTimeInsertion;
}

namespace tray {
class MinLock;
class TfrmMinLockPassword;
} // namespace tray

namespace app {

// What the commands' handlers work with, and nothing more of the main window:
// the components that own the commands, and the few the window keeps itself.
struct Components
{
    documents::Workspace& workspace;
    platform::Dialogs& dialogs;
    documents::FileCommands& files;
    editing::EditCommands& edit;
    editing::ViewOptions& view;
    tools::DateTimeInsertion& dateTime;
    tray::MinLock& minLock;
    printing::TfrmPrint& print;
    editing::TfrmReplace& replace;
    editing::TfrmGoto& go;
    tray::TfrmMinLockPassword& password;
    // The main window's own: Exit, the information windows and the buttons'
    // pop-up menus.
    std::function<void()> exit;
    std::function<void()> showReadMe;
    std::function<void()> showAbout;
    std::function<void()> popUpDateAndTime;
    std::function<void()> popUpHelp;
};

// Every command of the main window, declared once. The main window builds its
// menus, tool buttons, keys, greying and wiring from these rows, in their order:
// adding a command is one row here plus its handler in the component that owns it.
struct Command
{
    using Handler = void (*)(const Components&);

    enum class Kind
    {
        Item,      // a menu item
        Check,     // a menu item with a check, checked at start
        Submenu,   // a menu: in the menu bar when menu is empty
        Popup,     // a pop-up menu of its own (right-click, help button, tray)
        Separator, // a line in menu
        Shared,    // an item of another menu shown in menu too (same item)
        Button,    // a tool button with no menu item
        // A pop-up menu holding a copy of menu's submenus: each named after
        // its original without menu's name in front, each item named after
        // its caption and the submenu's place (Short1, Long1, Short2, ...).
        Mirror,
    };

    struct ToolButton
    {
        const char* name = nullptr; // none when null
        int left = 0;
        // "short|long": the tooltip and the status-bar text; a hint without a bar is both.
        const char* hint = "";
        // The freedesktop icon-naming name of its picture.
        const char* icon = "";
    };

    Kind kind;
    const char* name = ""; // the control name, which tests and the code find it by
    const char* menu = ""; // the control name of the menu it sits in
    const char* caption = "";
    const char* shortcut = "";
    const char* hint = ""; // "short|long", as for tool buttons
    ToolButton button = {};
    // Runs inside the error guard; none for menus and separators.
    Handler handler = nullptr;
    // Runs while the window is locked too (the tray menu's restore and exit).
    bool whileLocked = false;

    // What a screen reader announces: what a sighted user reads, the caption
    // without its "&" and "...", or a lone button's short hint.
    QString accessibleName() const;
};

std::span<const Command> commandTable();

// Tool buttons are square, on one row.
inline constexpr int ToolButtonSize = 25;
inline constexpr int ToolButtonTop = 8;

} // namespace app
