// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"

#include <QObject>
#include <QString>

#include <optional>

class QFileSystemWatcher;

namespace documents {

class Workspace;
struct Document;

// Notices files that another program changed, replaced or deleted under an open
// tab. Each document keeps the stamp of its file as loaded or last saved; a
// check compares them with the disk, and reports each change once. The watcher
// only says when a check is worth making: it misses atomic replaces and network
// folders, which the stamps still catch at the next check. Asking the user what
// to do is the caller's business.
class DiskChanges : public QObject
{
    Q_OBJECT
public:
    explicit DiskChanges(Workspace& workspace, QObject* parent = nullptr);
    ~DiskChanges() override;

    struct Change
    {
        // The tab whose file changed; valid until the tabs change.
        int index = -1;
        // The file is gone, rather than written by someone else.
        bool deleted = false;
    };
    // The first tab, in tab order, whose file changed on disk since it was
    // loaded, saved or last reported; it counts as reported from now on. A
    // caller asks about one and then looks again: tabs may come and go while
    // a question is open.
    std::optional<Change> nextChange();
    // Before Save writes document's text over its own file: whether another
    // program wrote it since it was loaded or saved (then the change counts as
    // reported). A deleted file has nothing to lose.
    bool changedSinceLoaded(Document& document);

Q_SIGNALS:
    // A watched file changed: a check is due when the window may ask.
    void checkWanted();

private:
    void saved(int index);
    void watch(const QString& path);

    Workspace& m_workspace;
    QFileSystemWatcher* m_watcher;
};

} // namespace documents
