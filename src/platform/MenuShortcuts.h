// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QShortcut;
class QWidget;

namespace platform {

// Menu shortcuts the way the program's windows expect them: they act in every
// window of the application while the main window is not blocked by a modal
// dialog, they come before any control's own use of the same keys (the editor's
// and the text boxes' clipboard keys included), and the key of a greyed item is
// consumed and does nothing. Before an item runs from its key, the handler of
// its menu runs as if the menu were opening. The key of a submenu opens it.
class MenuShortcuts : public QObject
{
    Q_OBJECT
public:
    explicit MenuShortcuts(QWidget* mainWindow);
    ~MenuShortcuts() override;

    // The item's own shortcut stays for display; the key itself is served here.
    void add(QAction* item, std::function<void()> menuOpening = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openAtCaret(QMenu* menu);

    QWidget* m_mainWindow;
    QList<QKeySequence> m_keys;
};

} // namespace platform
