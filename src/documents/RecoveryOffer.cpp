// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoveryOffer.h"

#include "documents/RecoveryFolder.h"
#include "documents/Workspace.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace documents {

namespace {

// Gives "1 document" for one and "3 documents" for three.
QString documentCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 document") : QStringLiteral("%1 documents").arg(count);
}

} // namespace

RecoveryOffer::RecoveryOffer(Workspace& workspace, const RecoveryFolder& folder)
    : m_workspace(workspace), m_folder(folder)
{
}

// At most ten names are listed. With 13 documents the question shows ten lines, then "(and 3
// more)".
QString RecoveryOffer::restoreQuestion(const QStringList& documents)
{
    // The question, then the documents it is about, a line each.
    constexpr qsizetype Listed = 10;
    QString question = QStringLiteral("Noteloom was not closed properly. Restore the unsaved text "
                                      "of %1?")
                           .arg(documentCount(documents.size()));
    question += QStringLiteral("\n\n") + documents.mid(0, Listed).join(QLatin1Char('\n'));
    if (documents.size() > Listed)
        question += QStringLiteral("\n(and %1 more)").arg(documents.size() - Listed);
    question += QStringLiteral("\n\nNo discards the kept text for good.");
    return question;
}

QString RecoveryOffer::unreadableNotice(int count, const QString& folder)
{
    return QStringLiteral("The unsaved text of %1 could not be read back. It is kept in %2.")
        .arg(documentCount(count))
        .arg(folder);
}

void RecoveryOffer::numberUntitled(std::vector<Found>& readable, int startupTab) const
{
    // An untitled document comes back under the number the question names: its
    // own, unless a tab that stays (or another restored one) already has it.
    QSet<int> taken;
    // New numbers start above both the workspace's untitled count and every snapshot's number, so
    // a renumbered document clashes with neither.
    int highest = m_workspace.untitledCount();
    for (int i = 0; i < m_workspace.count(); ++i) {
        if (i != startupTab && m_workspace.document(i).path.isEmpty())
            taken.insert(m_workspace.document(i).untitledNumber);
    }
    for (const Found& found : readable)
        highest = std::max(highest, found.snapshot.untitled);
    for (Found& found : readable) {
        if (!found.snapshot.path.isEmpty())
            continue;
        int& number = found.snapshot.untitled;
        // Example: an Untitled1 tab stays, the untitled count is 1, and the snapshots carry 1 and
        // 2. highest becomes 2. Snapshot 1 is taken, so it becomes 3; snapshot 2 is free and keeps
        // 2. A number of zero or below also gets a fresh one.
        if (number <= 0 || taken.contains(number))
            number = ++highest;
        // Each number is marked as taken once used, so two snapshots with the same number do not
        // both keep it.
        taken.insert(number);
    }
}

void RecoveryOffer::offer(platform::Dialogs& dialogs, QWidget* dialogParent,
                          const std::function<void()>& keep)
{
    // When no ended process left a snapshot, the start shows no dialog at all.
    const QStringList files = m_folder.orphanedSnapshots();
    if (files.isEmpty())
        return;
    std::vector<Found> readable;
    QStringList unreadable;
    for (const QString& file : files) {
        QString reason;
        if (std::optional<RecoverySnapshot> snapshot = readRecoverySnapshot(file, &reason))
            readable.push_back({file, std::move(*snapshot)});
        else
            unreadable.append(file);
    }
    // Each ended process's tabs together, in their order.
    std::stable_sort(readable.begin(), readable.end(), [](const Found& a, const Found& b) {
        // Sorted by token, then by tab order. The sort is stable, so ties keep the name order the
        // folder listing gave.
        const QString ta = RecoveryFolder::tokenOf(a.file);
        const QString tb = RecoveryFolder::tokenOf(b.file);
        return ta != tb ? ta < tb : a.snapshot.order < b.snapshot.order;
    });

    // Unreadable files are moved aside and reported before the question, even when nothing
    // readable remains.
    if (!unreadable.isEmpty()) {
        const QString aside = m_folder.unreadablePath();
        QDir().mkpath(aside);
        for (const QString& file : unreadable)
            QFile::rename(file, aside + QLatin1Char('/') + QFileInfo(file).fileName());
        dialogs.messageBox(dialogParent, unreadableNotice(int(unreadable.size()), aside),
                           platform::applicationTitle(), platform::Dialogs::Buttons::Ok,
                           platform::Dialogs::Icon::Warning);
    }
    if (readable.empty())
        return;

    // The empty tab a start makes gives way to the restored documents.
    const int startupTab = m_workspace.count() == 1 && m_workspace.isBlank(0) ? 0 : -1;
    // Numbering runs before the names are built, so the question shows the same "Untitled<n>" the
    // restored tab will get.
    numberUntitled(readable, startupTab);

    QStringList names;
    for (const Found& found : readable)
        names.append(found.snapshot.path.isEmpty()
                         ? QStringLiteral("Untitled%1").arg(found.snapshot.untitled)
                         : QDir::toNativeSeparators(found.snapshot.path));
    const bool restore =
        dialogs.messageBox(dialogParent, restoreQuestion(names), platform::applicationTitle(),
                           platform::Dialogs::Buttons::YesNo,
                           platform::Dialogs::Icon::Question) == platform::Dialogs::Answer::Yes;
    if (restore) {
        for (const Found& found : readable) {
            platform::RichEdit* editor =
                m_workspace.AddRecoveredTab(found.snapshot.path, found.snapshot.text,
                                            found.snapshot.untitled, found.snapshot.stamp);
            // Restores the caret as a point, with nothing selected.
            editor->select(found.snapshot.caret, 0);
        }
        // The blank tab is removed only after the restored tabs have been added.
        if (startupTab >= 0)
            m_workspace.removeBlankTab(startupTab);
        // Kept in this process's own snapshots before the old ones go.
        keep();
    }
    // The readable snapshots are deleted after either answer. On No this is how their text is
    // discarded.
    for (const Found& found : readable)
        QFile::remove(found.file);
    // The ended processes' locks are not needed any more.
    RecoveryFolder::removeEndedLocks(files);
}

} // namespace documents
