// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MenuShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace platform {

MenuShortcuts::MenuShortcuts(QWidget* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow)
{
    qApp->installEventFilter(this);
}

MenuShortcuts::~MenuShortcuts()
{
    qApp->removeEventFilter(this);
}

void MenuShortcuts::add(QAction* item, std::function<void()> menuOpening)
{
    const QKeySequence key = item->shortcut();
    if (key.isEmpty())
        return;
    // The same key shown on two items (a menu and a pop-up repeating it) is
    // served once, by the first.
    if (m_keys.contains(key)) {
        item->setShortcutContext(Qt::WidgetShortcut);
        return;
    }
    // The item's own shortcut would act only while it is enabled and would let
    // the key through otherwise; keep it for the menu's display alone.
    item->setShortcutContext(Qt::WidgetShortcut);
    auto* shortcut = new QShortcut(key, m_mainWindow);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setAutoRepeat(item->autoRepeat());
    connect(shortcut, &QShortcut::activated, item, [this, item, menuOpening] {
        if (menuOpening)
            menuOpening();
        if (!item->isEnabled())
            return;
        if (QMenu* submenu = item->menu())
            openAtCaret(submenu);
        else
            item->trigger();
    });
    m_keys.append(key);
}

void MenuShortcuts::openAtCaret(QMenu* menu)
{
    // A submenu's key opens it where the typing goes, its first item chosen,
    // so that the key shown beside it does something.
    QPoint at = m_mainWindow->mapToGlobal(m_mainWindow->rect().center());
    if (QWidget* focus = QApplication::focusWidget()) {
        const QRect caret = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (caret.isValid())
            at = focus->mapToGlobal(caret.bottomLeft());
    }
    menu->popup(at);
    const QList<QAction*> items = menu->actions();
    if (!items.isEmpty())
        menu->setActiveAction(items.first());
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A control that claims a key (the editor, a text box) would keep it from
    // the shortcut; while the main window is not blocked, a menu key is left
    // to the shortcut instead.
    if (event->type() == QEvent::ShortcutOverride && !QApplication::activeModalWidget() &&
        m_mainWindow->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        if (m_keys.contains(pressed)) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
