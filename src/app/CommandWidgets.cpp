// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandWidgets.h"

#include "platform/MenuShortcuts.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace app {

namespace {

// Command table strings are plain char arrays read as Latin-1; captions are the exception and go
// through fromUtf8.
QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

// "short|long": the short part is a tooltip, the long part goes to the status
// bar; a hint without a bar is both.
QString shortHint(const char* hint)
{
    // Section 0 is everything before the first bar, so "Cut|Cuts the selection" gives "Cut", and a
    // hint without a bar comes back whole.
    return latin1(hint).section(QLatin1Char('|'), 0, 0);
}

QString longHint(const char* hint)
{
    const QString text = latin1(hint);
    // Section 1 onward keeps everything after the first bar, later bars included: "a|b|c" gives
    // "b|c".
    return text.contains(QLatin1Char('|')) ? text.section(QLatin1Char('|'), 1) : text;
}

// The desktop icon theme's picture for an icon name, else the program's own
// drawing of it (the set under :/icons/actions), as on a desktop without an
// icon theme.
QIcon themeIcon(const char* iconName)
{
    const QString name = latin1(iconName);
    // The theme's icon wins whenever the theme has that name; only otherwise is the resource file
    // used.
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon(QStringLiteral(":/icons/actions/%1.svg").arg(name));
}

} // namespace

// Builds menus, items and buttons in table order. menu() finds parents by name, so a row's menu
// must have been built by an earlier row. Separator and Shared rows call straight on that parent.
CommandWidgets::CommandWidgets(QMainWindow& window, QWidget& toolbar)
    : m_window(window), m_toolbar(toolbar)
{
    using Kind = Command::Kind;
    for (const Command& command : commandTable()) {
        const QString name = latin1(command.name);
        // An empty menu column makes the row top-level, and parent is then null.
        QMenu* parent = *command.menu ? menu(latin1(command.menu)) : nullptr;
        switch (command.kind) {
        case Kind::Submenu:
        case Kind::Popup:
            addMenu(command, name, parent);
            break;
        case Kind::Separator:
            parent->addSeparator();
            break;
        case Kind::Shared:
            parent->addAction(action(name));
            break;
        case Kind::Item:
        case Kind::Check:
            addItem(command, name, parent);
            break;
        case Kind::Mirror:
            addMirror(command);
            break;
        case Kind::Button:
            // A Button row adds no menu entry; its button is made below, like any row with a
            // button name.
            break;
        }
        // Any kind of row, not only Button rows, gets a toolbar button when it names one.
        if (command.button.name)
            addButton(command);
    }
    // A name missing from the table is a fault of the program: it stops here.
    const auto found = [](auto* widget, const char* name) {
        // qFatal ends the program, so after construction every field of m_known points at a real
        // widget.
        if (!widget)
            qFatal("no control %s in the command table", name);
        return widget;
    };
    const auto knownMenu = [&](const char* name) { return found(menu(latin1(name)), name); };
    const auto knownAction = [&](const char* name) { return found(action(latin1(name)), name); };
    const auto knownButton = [&](const char* name) {
        return found(toolButton(latin1(name)), name);
    };
    // Looked up once here, so later code uses these pointers instead of names.
    m_known = {
        .edit = knownMenu("edit"),
        .reopen = knownMenu("fileReopen"),
        .rightClick = knownMenu("PopupMenuRightClick"),
        .trayMenu = knownMenu("PopupMenuTrayIcon"),
        .dateAndTimePopup = knownMenu("PopupMenuDateAndTime"),
        .helpPopup = knownMenu("PopupMenuHelp"),
        .wordWrap = knownAction("optionsWordWrap"),
        .toolbarShown = knownAction("viewToolbar"),
        .editCut = knownAction("editCut"),
        .editCopy = knownAction("editCopy"),
        .editPaste = knownAction("editPaste"),
        .rightClickCut = knownAction("rightclickCut"),
        .rightClickCopy = knownAction("rightclickCopy"),
        .rightClickPaste = knownAction("rightclickPaste"),
        .dateAndTimeButton = knownButton("btnDateAndTime"),
        .helpButton = knownButton("btnHelp"),
    };
}

QMenu* CommandWidgets::addMenu(const Command& command, const QString& name, QMenu* parent)
{
    const QString caption = QString::fromUtf8(command.caption);
    QMenu* menu = nullptr;
    // Popups and mirrors are free-standing menus owned by the window and kept out of the menu bar.
    if (command.kind == Command::Kind::Popup || command.kind == Command::Kind::Mirror)
        menu = new QMenu(&m_window);
    else if (parent)
        menu = parent->addMenu(caption);
    else
        menu = m_window.menuBar()->addMenu(caption);
    // The menu and its action both carry the name, so a lookup of either finds it.
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menu->menuAction()->setStatusTip(longHint(command.hint));
    menu->menuAction()->setShortcut(QKeySequence(latin1(command.shortcut)));
    m_menus.insert(name, menu);
    // Only submenus are collected; wire hands their actions to MenuShortcuts.
    if (command.kind == Command::Kind::Submenu)
        m_submenus.append(menu);
    return menu;
}

void CommandWidgets::addItem(const Command& command, const QString& name, QMenu* parent)
{
    auto* item = new QAction(QString::fromUtf8(command.caption), &m_window);
    item->setObjectName(name);
    item->setShortcut(QKeySequence(latin1(command.shortcut)));
    // ApplicationShortcut makes the key work in any window of the application, not only when the
    // main window has focus.
    item->setShortcutContext(Qt::ApplicationShortcut);
    item->setStatusTip(longHint(command.hint));
    item->setToolTip(shortHint(command.hint));
    if (command.kind == Command::Kind::Check) {
        item->setCheckable(true);
        // Check items start checked.
        item->setChecked(true);
    }
    // Greyed until its command is wired.
    item->setEnabled(false);
    parent->addAction(item);
    m_actions.insert(name, item);
    // m_items pairs each action with its table row; wire later walks this list to connect and
    // enable them.
    m_items.append({item, &command});
}

// Copies the submenus of the menu named in command.menu into a new popup. A copied submenu's name
// drops that menu's name as a prefix: with original "edit", "editCase" becomes "Case". Its items
// are named by caption without '&' plus the 1-based place of the submenu, so "&Upper" under the
// second one becomes "Upper2" and the names differ from the originals.
void CommandWidgets::addMirror(const Command& command)
{
    QMenu* popup = addMenu(command, latin1(command.name), nullptr);
    const QString original = latin1(command.menu);
    int place = 0;
    for (const Command& submenu : commandTable()) {
        if (submenu.kind != Command::Kind::Submenu || original != latin1(submenu.menu))
            continue;
        ++place;
        QMenu* copy = addMenu(submenu, latin1(submenu.name).mid(original.size()), popup);
        for (const Command& item : commandTable())
            if (item.kind == Command::Kind::Item && qstrcmp(item.menu, submenu.name) == 0)
                addItem(item,
                        QString::fromUtf8(item.caption).remove(QLatin1Char('&')) +
                            QString::number(place),
                        copy);
    }
}

void CommandWidgets::addButton(const Command& command)
{
    auto* button = new QToolButton(&m_toolbar);
    button->setObjectName(latin1(command.button.name));
    button->setAccessibleName(command.accessibleName());
    // Placed at a fixed position and size on the toolbar widget rather than through a layout.
    button->setGeometry(command.button.left, ToolButtonTop, ToolButtonSize, ToolButtonSize);
    button->setAutoRaise(true);
    // Speed buttons: a click runs the command and leaves the focus in the document.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(shortHint(command.button.hint));
    button->setStatusTip(longHint(command.button.hint));
    // Stays disabled until wire connects it.
    button->setEnabled(false);
    button->setIcon(themeIcon(command.button.icon));
}

QToolButton* CommandWidgets::toolButton(const QString& name) const
{
    // Buttons are found by object name among the toolbar's children; a missing name gives null.
    return m_toolbar.findChild<QToolButton*>(name);
}

// Called after construction. It enables every item and button and connects it to run with the
// row's handler, so nothing acts before this.
void CommandWidgets::wire(const std::function<void(Command::Handler)>& run,
                          const std::function<void()>& editMenuOpening)
{
    QMenu* edit = m_known.edit;
    // Every key is served by one place, greyed items' keys included.
    auto* shortcuts = new platform::MenuShortcuts(&m_window);
    for (QMenu* submenu : std::as_const(m_submenus))
        shortcuts->add(submenu->menuAction());
    const auto runner = [this, run](const Command& command) {
        // The inner lambda captures the table row by reference, so the row must outlive the
        // connection.
        return [this, run, &command] {
            // However a command is reached (a key, a click that got through,
            // an accessibility client), it does nothing while locked.
            if (!m_locked || command.whileLocked)
                run(command.handler);
        };
    };
    for (const auto& [item, command] : std::as_const(m_items)) {
        const std::function<void()> handler = runner(*command);
        item->setEnabled(true);
        if (item->isCheckable()) {
            // The handlers set the check themselves; undo Qt's own toggle first.
            QObject::connect(item, &QAction::triggered, item, [item, handler] {
                // For example, on a checked item Qt unchecks it, this line checks it again, and
                // the handler alone decides the final state.
                item->setChecked(!item->isChecked());
                handler();
            });
        } else {
            QObject::connect(item, &QAction::triggered, item, handler);
        }
        // Only items placed in the edit menu pass editMenuOpening to MenuShortcuts; all other
        // items pass an empty function.
        const bool inEdit = item->associatedObjects().contains(edit);
        shortcuts->add(item, inEdit ? editMenuOpening : std::function<void()>());
    }
    for (const Command& command : commandTable()) {
        if (!command.button.name)
            continue;
        QToolButton* button = toolButton(latin1(command.button.name));
        button->setEnabled(true);
        // Buttons go through the same runner, so the lock test applies to clicks as well.
        QObject::connect(button, &QToolButton::clicked, button, runner(command));
    }
}

// Locking disables only what is enabled now and remembers it; unlocking enables exactly those
// again. Anything greyed for another reason stays greyed, and QPointer skips widgets deleted in
// the meantime.
void CommandWidgets::setLocked(bool locked, const QList<QWidget*>& others)
{
    m_locked = locked;
    if (!locked) {
        // std::exchange empties the lists, so a second unlock does nothing.
        for (const QPointer<QAction>& item : std::exchange(m_lockedActions, {}))
            if (item)
                item->setEnabled(true);
        for (const QPointer<QWidget>& widget : std::exchange(m_lockedWidgets, {}))
            if (widget)
                widget->setEnabled(true);
        return;
    }
    const QMenu* trayMenu = m_known.trayMenu;
    const auto disable = [&](QAction* item) {
        // Already-disabled actions are skipped so that unlocking never enables them. The tray
        // menu's own action and its items are left alone.
        if (!item || !item->isEnabled() || item == trayMenu->menuAction() ||
            item->associatedObjects().contains(trayMenu))
            return;
        item->setEnabled(false);
        m_lockedActions.append(item);
    };
    const auto disableWidget = [&](QWidget* widget) {
        if (!widget || !widget->isEnabled())
            return;
        widget->setEnabled(false);
        m_lockedWidgets.append(widget);
    };
    // Every action of the window, those made at run time included; the tray
    // menu's stay, so that the program can still be restored or ended.
    for (QAction* item : m_window.findChildren<QAction*>())
        disable(item);
    for (const Command& command : commandTable())
        if (command.button.name)
            disableWidget(toolButton(latin1(command.button.name)));
    // Widgets the caller passes in are locked and restored with the same bookkeeping as the
    // toolbar buttons.
    for (QWidget* widget : others)
        disableWidget(widget);
}

} // namespace app
