// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Commands.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QToolButton;
class QWidget;

namespace app {

// The menus, items and buttons the program's own code reaches, found once
// by their control names when the table is built.
struct KnownWidgets
{
    QMenu* edit = nullptr;
    QMenu* reopen = nullptr;
    QMenu* rightClick = nullptr;
    QMenu* trayMenu = nullptr;
    QMenu* dateAndTimePopup = nullptr;
    QMenu* helpPopup = nullptr;
    QAction* wordWrap = nullptr;
    QAction* toolbarShown = nullptr;
    // Cut, Copy and Paste of the Edit menu and of the right-click menu.
    QAction* editCut = nullptr;
    QAction* editCopy = nullptr;
    QAction* editPaste = nullptr;
    QAction* rightClickCut = nullptr;
    QAction* rightClickCopy = nullptr;
    QAction* rightClickPaste = nullptr;
    QToolButton* dateAndTimeButton = nullptr;
    QToolButton* helpButton = nullptr;
};

// The menus, menu items and tool buttons of the command table, built in the
// table's order and found by control name.
class CommandWidgets
{
public:
    // Fills window's menu bar, makes the pop-up menus and puts the tool buttons
    // on toolbar.
    CommandWidgets(QMainWindow& window, QWidget& toolbar);

    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    QToolButton* toolButton(const QString& name) const;
    const KnownWidgets& known() const { return m_known; }

    // Runs each command's handler through run from its item, its key and its
    // button. Before an Edit item runs from its key, editMenuOpening runs as if
    // the Edit menu were opening.
    // While locked, only the tray menu's own items reach run.
    void wire(const std::function<void(Command::Handler)>& run,
              const std::function<void()>& editMenuOpening);

    // The lock engaged or lifted: every command but the tray menu's own, with
    // others (the swatches, the secondary windows), is disabled while locked
    // and enabled again, as each was, when the lock is lifted.
    void setLocked(bool locked, const QList<QWidget*>& others);
    bool locked() const { return m_locked; }

private:
    // The menu or item of command, named name, in parent (the menu bar for
    // a top-level menu).
    QMenu* addMenu(const Command& command, const QString& name, QMenu* parent);
    void addItem(const Command& command, const QString& name, QMenu* parent);
    void addMirror(const Command& command);
    void addButton(const Command& command);

    QMainWindow& m_window;
    QWidget& m_toolbar;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    // Every menu item made, with the command it runs, in the table's order.
    QList<std::pair<QAction*, const Command*>> m_items;
    QList<QMenu*> m_submenus;
    KnownWidgets m_known;
    bool m_locked = false;
    // What the lock disabled, to be enabled again when it is lifted.
    QList<QPointer<QAction>> m_lockedActions;
    QList<QPointer<QWidget>> m_lockedWidgets;
};

} // namespace app
