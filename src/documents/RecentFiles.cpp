// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecentFiles.h"

#include "platform/Dialogs.h"
#include "settings/Settings.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace documents {

namespace {

// isFile() is false for a folder as well as for a missing path, so either one counts as obsolete
// and cannot be reopened.
bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

} // namespace

RecentFiles::RecentFiles(QMenu* reopenMenu, platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_menu(reopenMenu), m_dialogs(dialogs)
{
}

// Keeps only entries with an "=" followed by at least one character: "File3=" is dropped, while
// "File1=C:\a.txt" is kept whole, key included, until dropStoredKeys strips it.
void RecentFiles::load(const QStringList& sectionValues)
{
    m_history.clear();
    for (const QString& entry : sectionValues) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals >= 0 && equals + 1 < entry.size())
            m_history.append(entry);
    }
    // Every loaded entry still carries its key. Later additions are prepended, so the keyed ones
    // stay together at the tail of the list.
    m_keyedEntries = m_history.size();
}

// Cuts through the first "=" of each keyed entry, so "File1=C:\a=b.txt" becomes "C:\a=b.txt". Once
// the count is zero, later calls change nothing.
void RecentFiles::dropStoredKeys()
{
    // Only the entries loaded in their "key=value" form lose their key: a path
    // added since may hold "=" itself.
    for (qsizetype i = m_history.size() - m_keyedEntries; i < m_history.size(); ++i)
        m_history[i].remove(0, m_history.at(i).indexOf(QLatin1Char('=')) + 1);
    m_keyedEntries = 0;
}

void RecentFiles::loadSettings(const settings::SettingsFile& stored)
{
    load(stored.readSectionValues(settings::FileHistorySection));
}

void RecentFiles::saveSettings(settings::SettingsFile& stored) const
{
    // A path with a line break cannot be stored; it is left out rather than
    // stop every Exit. The file itself opens and saves all the same.
    QStringList storable = m_history;
    storable.removeIf([](const QString& path) {
        return path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'));
    });
    // value(n - 1) gives an empty string past the end of the list, so the unused File keys up to
    // FileHistoryKeys are written empty and stop naming old files.
    for (int n = 1; n <= settings::FileHistoryKeys; ++n)
        stored.writeString(settings::FileHistorySection, QStringLiteral("File%1").arg(n),
                           storable.value(n - 1));
}

// The first entry matching the path, ignoring case, is removed before the path goes to the front.
// Any other path added to a full list of 10 pushes the oldest one out.
void RecentFiles::AddToFileHistory(const QString& path)
{
    for (qsizetype i = 0; i < m_history.size(); ++i) {
        if (m_history.at(i).compare(path, Qt::CaseInsensitive) == 0) {
            m_history.removeAt(i);
            break;
        }
    }
    m_history.prepend(path);
    if (m_history.size() > Capacity)
        m_history.resize(Capacity);
    // Trimming to Capacity can cut keyed entries off the tail, so the count is clamped to the size
    // that is left.
    m_keyedEntries = std::min(m_keyedEntries, m_history.size());
    RebuildReopenMenu();
}

void RecentFiles::setLocked(bool locked)
{
    m_locked = locked;
    RebuildReopenMenu();
}

// The keys are stripped even while locked, so the list holds plain paths after any rebuild. A
// locked menu is left empty, without the two Remove items either.
void RecentFiles::RebuildReopenMenu()
{
    m_menu->clear();
    dropStoredKeys();
    if (m_locked)
        return;
    for (const QString& path : std::as_const(m_history)) {
        // Shown as it is: a "&" is no mnemonic here.
        QAction* item =
            m_menu->addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The path is captured by value, so the item reopens the path it shows even after the list
        // changes.
        connect(item, &QAction::triggered, this, [this, path] { ReopenItemClick(path); });
    }
    m_menu->addSeparator();
    QAction* obsolete = m_menu->addAction(QStringLiteral("Remove Obsolete"));
    obsolete->setObjectName(QStringLiteral("RemoveObsolete"));
    connect(obsolete, &QAction::triggered, this, &RecentFiles::RemoveObsoleteClick);
    QAction* all = m_menu->addAction(QStringLiteral("Remove All"));
    all->setObjectName(QStringLiteral("RemoveAll"));
    connect(all, &QAction::triggered, this, &RecentFiles::RemoveAllClick);
}

void RecentFiles::ReopenItemClick(const QString& path)
{
    // The lock is checked here too, so a direct call made while locked opens nothing.
    if (m_locked)
        return;
    if (fileExists(path)) {
        Q_EMIT reopenRequested(path);
        return;
    }
    // A missing file is only reported. It stays in the list until Remove Obsolete or Remove All
    // takes it out.
    m_dialogs.messageBox(m_menu->parentWidget(),
                         QStringLiteral("File ") + path +
                             QStringLiteral(" no longer exists.  Use 'Remove Obsolete' to get rid "
                                            "of old files."),
                         QStringLiteral("File Does Not Exist"), platform::Dialogs::Buttons::Ok,
                         platform::Dialogs::Icon::None);
}

void RecentFiles::RemoveObsoleteClick()
{
    // Keys are stripped first, so the existence test sees the path itself and not "File1=<path>".
    dropStoredKeys();
    m_history.removeIf([](const QString& path) { return !fileExists(path); });
    RebuildReopenMenu();
}

void RecentFiles::RemoveAllClick()
{
    m_history.clear();
    // Nothing is left to carry a key. Resetting the count keeps dropStoredKeys from reaching past
    // the list.
    m_keyedEntries = 0;
    RebuildReopenMenu();
}

} // namespace documents
