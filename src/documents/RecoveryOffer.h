// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/RecoverySnapshot.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace platform {
class Dialogs;
class RichEdit;
} // namespace platform

namespace documents {

class RecoveryFolder;
class Workspace;

// The start-up offer of what ended processes left in the recovery folder: one
// question; Yes reopens each document as a modified tab with its path and caret
// (an untitled one under the number the question names), in place of the start's
// empty tab, and No deletes them. A snapshot that cannot be read is reported and
// moved to the "unreadable" folder beside them.
class RecoveryOffer
{
public:
    RecoveryOffer(Workspace& workspace, const RecoveryFolder& folder);

    // Each document reopened keeps the stamp its file had, so a change made
    // to the file since is asked about; keep runs once they all are, before
    // the ended processes' files go.
    void offer(platform::Dialogs& dialogs, QWidget* dialogParent,
               const std::function<void()>& keep);

    // The question about the documents named (a path, or the "Untitled<n>" they had).
    static QString restoreQuestion(const QStringList& documents);
    static QString unreadableNotice(int count, const QString& folder);

private:
    struct Found
    {
        QString file;
        RecoverySnapshot snapshot;
    };
    void numberUntitled(std::vector<Found>& readable, int startupTab) const;

    Workspace& m_workspace;
    const RecoveryFolder& m_folder;
};

} // namespace documents
