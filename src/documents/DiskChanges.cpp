// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/DiskChanges.h"

#include "documents/Workspace.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"

#include <QFileSystemWatcher>

namespace documents {

using platform::Dialogs;

DiskChanges::DiskChanges(Workspace& workspace, Dialogs& dialogs, QWidget* dialogParent,
                         QObject* parent)
    : QObject(parent), m_workspace(workspace), m_dialogs(dialogs), m_dialogParent(dialogParent),
      m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A replaced or deleted file drops out of the watch: watch the new one.
        watch(path);
        Q_EMIT checkWanted();
    });
    connect(&m_workspace, &Workspace::documentLoaded, this,
            [this](platform::RichEdit* editor, const QString& path) { remember(editor, path); });
}

DiskChanges::~DiskChanges() = default;

QString DiskChanges::reloadQuestion(const QString& path, bool modified)
{
    QString text = QStringLiteral("The file ") + path +
                   QStringLiteral(" was changed by another program. Reload it?");
    if (modified)
        text += QStringLiteral("\n\nReloading drops the unsaved changes made in this tab.");
    return text;
}

QString DiskChanges::deletedNotice(const QString& path)
{
    return QStringLiteral("The file ") + path +
           QStringLiteral(" was deleted by another program. Its tab keeps the text: Save "
                          "writes the file again.");
}

QString DiskChanges::overwriteQuestion(const QString& path)
{
    return QStringLiteral("The file ") + path +
           QStringLiteral(" was changed by another program since it was opened. Overwrite it?");
}

void DiskChanges::remember(platform::RichEdit* editor, const QString& path)
{
    remember(editor, path, platform::fileStamp(path));
}

void DiskChanges::remember(platform::RichEdit* editor, const QString& path,
                           const platform::FileStamp& stamp)
{
    if (!m_entries.contains(editor))
        connect(editor, &QObject::destroyed, this, [this, editor] { m_entries.remove(editor); });
    m_entries.insert(editor, Entry{path, stamp, stamp});
    watch(path);
}

void DiskChanges::saved(platform::RichEdit* editor, const QString& path)
{
    remember(editor, path);
    const platform::FileStamp written = m_entries.value(editor).known;
    if (!written.exists)
        return;
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
        if (entry.key() != editor && platform::fileStamp(entry->path) == written)
            entry->known = entry->reported = written;
}

platform::FileStamp DiskChanges::knownStamp(platform::RichEdit* editor) const
{
    return m_entries.value(editor).known;
}

void DiskChanges::watch(const QString& path)
{
    if (!path.isEmpty() && !m_watcher->files().contains(path) && platform::fileStamp(path).exists)
        m_watcher->addPath(path);
}

bool DiskChanges::mayOverwrite(platform::RichEdit* editor, const QString& path)
{
    const auto found = m_entries.find(editor);
    if (found == m_entries.end() || found->path != path)
        return true;
    const platform::FileStamp now = platform::fileStamp(path);
    // A deleted file is written back without a question.
    if (!now.exists || now == found->known)
        return true;
    found->reported = now;
    return m_dialogs.messageBox(m_dialogParent, overwriteQuestion(path),
                                platform::applicationTitle(), Dialogs::Buttons::YesNo,
                                Dialogs::Icon::Warning) == Dialogs::Answer::Yes;
}

void DiskChanges::checkAll()
{
    // A question runs an event loop: tabs may come and go meanwhile.
    const QList<platform::RichEdit*> editors = m_workspace.editors();
    for (platform::RichEdit* editor : editors) {
        // Compared, never touched: a tab closed meanwhile is gone.
        if (m_workspace.editors().contains(editor))
            check(editor);
    }
}

void DiskChanges::check(platform::RichEdit* editor)
{
    const auto found = m_entries.find(editor);
    if (found == m_entries.end())
        return;
    const QString path = found->path;
    const platform::FileStamp now = platform::fileStamp(path);
    if (now == found->known || now == found->reported) {
        found->reported = now;
        return;
    }
    found->reported = now;
    m_workspace.setActiveIndex(int(m_workspace.editors().indexOf(editor)));
    if (!now.exists) {
        // Nothing on disk holds the text any more: the tab does, until saved.
        editor->setModified(true);
        m_dialogs.messageBox(m_dialogParent, deletedNotice(path), platform::applicationTitle(),
                             Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    const bool modified = editor->isModified();
    if (m_dialogs.messageBox(m_dialogParent, reloadQuestion(path, modified),
                             platform::applicationTitle(), Dialogs::Buttons::YesNo,
                             modified ? Dialogs::Icon::Warning : Dialogs::Icon::Question) ==
            Dialogs::Answer::Yes &&
        m_workspace.editors().contains(editor))
        reload(editor, path);
}

void DiskChanges::reload(platform::RichEdit* editor, const QString& path)
{
    const int line = editor->caretPos().y();
    const platform::FileStamp stamp = platform::fileStamp(path);
    editor->loadFromFile(path);
    remember(editor, path, stamp);
    qsizetype position = editor->lineIndex(line);
    if (position < 0)
        position = editor->textLength();
    editor->select(position, 0);
}

} // namespace documents
