// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <span>

namespace app {

class TfrmMain;

// Every command of the main window, declared once. The main window builds its
// menus, tool buttons, keys, greying and wiring from these rows, in their order:
// adding a command is one row here plus its handler in the component that owns it.
struct Command
{
    using Handler = void (*)(TfrmMain&);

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
