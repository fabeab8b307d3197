// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/DiskChanges.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"

#include <QFileSystemWatcher>

namespace documents {

DiskChanges::DiskChanges(Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A replaced or deleted file drops out of the watch: watch the new one.
        watch(path);
        Q_EMIT checkWanted();
    });
    // Opened, or restored after a crash with the stamp its file had then.
    connect(&m_workspace, &Workspace::editorAdded, this, [this](platform::RichEdit* editor) {
        watch(m_workspace.document(m_workspace.indexOf(editor)).path);
    });
    connect(&m_workspace, &Workspace::documentSaved, this, &DiskChanges::saved);
}

DiskChanges::~DiskChanges() = default;

void DiskChanges::saved(int index)
{
    const Document& written = m_workspace.document(index);
    watch(written.path);
    if (!written.diskStamp.exists)
        return;
    // Another tab of the same file learns of the write as its own: no
    // question blames another program for it.
    for (int i = 0; i < m_workspace.count(); ++i) {
        Document& other = m_workspace.document(i);
        if (i != index && !other.path.isEmpty() &&
            platform::fileStamp(other.path) == written.diskStamp)
            other.diskStamp = other.reportedStamp = written.diskStamp;
    }
}

void DiskChanges::watch(const QString& path)
{
    if (!path.isEmpty() && !m_watcher->files().contains(path) && platform::fileStamp(path).exists)
        m_watcher->addPath(path);
}

bool DiskChanges::changedSinceLoaded(Document& document)
{
    if (document.path.isEmpty())
        return false;
    const platform::FileStamp now = platform::fileStamp(document.path);
    if (!now.exists || now == document.diskStamp)
        return false;
    document.reportedStamp = now;
    return true;
}

std::optional<DiskChanges::Change> DiskChanges::nextChange()
{
    for (int i = 0; i < m_workspace.count(); ++i) {
        Document& document = m_workspace.document(i);
        // A document never saved, or one restored from a snapshot of an
        // untitled tab, has no file to compare.
        if (document.path.isEmpty())
            continue;
        const platform::FileStamp now = platform::fileStamp(document.path);
        if (now == document.diskStamp || now == document.reportedStamp) {
            document.reportedStamp = now;
            continue;
        }
        document.reportedStamp = now;
        return Change{i, !now.exists};
    }
    return std::nullopt;
}

} // namespace documents
