// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"

#include <QHash>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QWidget;

namespace platform {
class Dialogs;
class RichEdit;
} // namespace platform

namespace documents {

class Workspace;

// Notices files that another program changed, replaced or deleted under an open
// tab. Each tab's file is stamped when it is loaded or saved; a check compares
// the stamps with the disk and asks about each change once. The watcher only
// says when a check is worth making: it misses atomic replaces and network
// folders, which the stamps still catch at the next check.
class DiskChanges : public QObject
{
    Q_OBJECT
public:
    DiskChanges(Workspace& workspace, platform::Dialogs& dialogs, QWidget* dialogParent,
                QObject* parent = nullptr);
    ~DiskChanges() override;

    // editor now holds the file at path as it is on disk (just loaded or saved).
    void remember(platform::RichEdit* editor, const QString& path);
    // As remember, with the stamp the file had when the text was loaded.
    void remember(platform::RichEdit* editor, const QString& path,
                  const platform::FileStamp& stamp);
    // editor's text was just saved to path. Another tab of the same file
    // learns of the write as its own: no question blames another program for it.
    void saved(platform::RichEdit* editor, const QString& path);
    // The stamp of the file as editor loaded or last saved it.
    platform::FileStamp knownStamp(platform::RichEdit* editor) const;
    // Before Save writes editor's text over its own file: true unless the file
    // changed on disk since it was loaded and the user declines to overwrite it.
    bool mayOverwrite(platform::RichEdit* editor, const QString& path);
    // Compares every tab's file with the disk and asks about each change not
    // asked about yet. A failed reload throws.
    void checkAll();

    static QString reloadQuestion(const QString& path, bool modified);
    static QString deletedNotice(const QString& path);
    static QString overwriteQuestion(const QString& path);

Q_SIGNALS:
    // A watched file changed: a check is due when the window may ask.
    void checkWanted();

private:
    struct Entry
    {
        QString path;
        platform::FileStamp known;
        // The disk's stamp last asked about, so a change is reported once.
        platform::FileStamp reported;
    };
    void check(platform::RichEdit* editor);
    void reload(platform::RichEdit* editor, const QString& path);
    void watch(const QString& path);

    Workspace& m_workspace;
    platform::Dialogs& m_dialogs;
    QWidget* m_dialogParent;
    QFileSystemWatcher* m_watcher;
    QHash<platform::RichEdit*, Entry> m_entries;
};

} // namespace documents
