#include "documents/RecentFiles.h"

#include "platform/Dialogs.h"
#include "settings/Settings.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace documents {

namespace {

bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

} // namespace

RecentFiles::RecentFiles(QMenu* reopenMenu, platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_menu(reopenMenu), m_dialogs(dialogs)
{
}

void RecentFiles::load(const QStringList& sectionValues)
{
    m_history.clear();
    for (const QString& entry : sectionValues) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals >= 0 && equals + 1 < entry.size())
            m_history.append(entry);
    }
}

void RecentFiles::loadSettings(const settings::SettingsFile& stored)
{
    load(stored.readSectionValues(settings::FileHistorySection));
}

void RecentFiles::saveSettings(settings::SettingsFile& stored) const
{
    for (int n = 1; n <= settings::FileHistoryKeys; ++n)
        stored.writeString(settings::FileHistorySection, QStringLiteral("File%1").arg(n),
                           m_history.value(n - 1));
}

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
    RebuildReopenMenu();
}

void RecentFiles::RebuildReopenMenu()
{
    m_menu->clear();
    for (QString& entry : m_history) {
        // Entries loaded from the settings file still carry their key.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals >= 0)
            entry.remove(0, equals + 1);
        QAction* item = m_menu->addAction(entry);
        const QString path = entry;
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
    if (fileExists(path)) {
        Q_EMIT reopenRequested(path);
        return;
    }
    m_dialogs.messageBox(m_menu->parentWidget(),
                         QStringLiteral("File ") + path +
                             QStringLiteral(" no longer exists.  Use 'Remove Obsolete' to get rid "
                                            "of old files."),
                         QStringLiteral("File Does Not Exist"), platform::Dialogs::Buttons::Ok,
                         platform::Dialogs::Icon::None);
}

void RecentFiles::RemoveObsoleteClick()
{
    m_history.removeIf([](const QString& path) { return !fileExists(path); });
    RebuildReopenMenu();
}

void RecentFiles::RemoveAllClick()
{
    m_history.clear();
    RebuildReopenMenu();
}

} // namespace documents
