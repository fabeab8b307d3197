#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

namespace platform {
class Dialogs;
}

namespace documents {

// The files most recently opened or saved under a new name, newest first, and
// the Reopen submenu that lists them.
class RecentFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr int Capacity = 10;

    RecentFiles(QMenu* reopenMenu, platform::Dialogs& dialogs, QObject* parent = nullptr);

    const QStringList& FileHistory() const { return m_history; }

    // The list as stored: every "key=value" of the section whose value is not
    // empty, kept in that form until the menu is first rebuilt.
    void load(const QStringList& sectionValues);

    void AddToFileHistory(const QString& path);
    void RebuildReopenMenu();
    void ReopenItemClick(const QString& path);
    void RemoveObsoleteClick();
    void RemoveAllClick();

Q_SIGNALS:
    // A listed file that still exists was chosen: open it in a new tab.
    void reopenRequested(const QString& path);

private:
    QMenu* m_menu;
    platform::Dialogs& m_dialogs;
    QStringList m_history;
};

} // namespace documents
