// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MenuShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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
    // The item's own shortcut would act only while it is enabled and would let
    // the key through otherwise; keep it for the menu's display alone.
    item->setShortcutContext(Qt::WidgetShortcut);
    auto* shortcut = new QShortcut(key, m_mainWindow);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setAutoRepeat(item->autoRepeat());
    connect(shortcut, &QShortcut::activated, item, [item, menuOpening] {
        if (menuOpening)
            menuOpening();
        if (item->isEnabled())
            item->trigger();
    });
    m_keys.append(key);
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
