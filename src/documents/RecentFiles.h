// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

namespace platform {
class Dialogs;
}

namespace settings {
class SettingsFile;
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

    const QStringList& fileHistory() const { return m_history; }

    // The list as stored: every "key=value" of the section whose value is not
    // empty, kept in that form until the menu is first rebuilt.
    void load(const QStringList& sectionValues);
    // The list from the settings file's section, and back into File1 to File10
    // (an empty value for each place not used).
    void loadSettings(const settings::SettingsFile& stored);
    void saveSettings(settings::SettingsFile& stored) const;

    // Locked: the Reopen submenu lists no path (a screen reader reads menus,
    // shown or not) and no entry opens; unlocked, the list comes back.
    void setLocked(bool locked);

    void AddToFileHistory(const QString& path);
    void RebuildReopenMenu();
    void ReopenItemClick(const QString& path);
    void RemoveObsoleteClick();
    void RemoveAllClick();

Q_SIGNALS:
    // A listed file that still exists was chosen: open it in a new tab.
    void reopenRequested(const QString& path);

private:
    void dropStoredKeys();

    QMenu* m_menu;
    platform::Dialogs& m_dialogs;
    QStringList m_history;
    // How many entries, at the end of the list, still carry their stored key.
    qsizetype m_keyedEntries = 0;
    bool m_locked = false;
};

} // namespace documents
