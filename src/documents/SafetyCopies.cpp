// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/SafetyCopies.h"

#include "documents/RecoverySnapshot.h"
#include "platform/FileStamp.h"

namespace documents {

SafetyCopies::SafetyCopies(const QString& folder) : m_folder(folder) {}

SafetyCopies::~SafetyCopies() = default;

platform::SafetyCopyPlace::Copy SafetyCopies::newCopy(const QString& target) const
{
    QString file;
    {
        std::lock_guard lock(m_mutex);
        // The recovery store makes the folder too; a write in place may come first.
        m_folder.claim();
        file = m_folder.snapshotFile(++m_serial);
    }
    RecoveryHeader snapshot;
    snapshot.path = target;
    snapshot.written = QDateTime::currentDateTimeUtc();
    // The file as it was: a restored copy asks before it overwrites what the
    // interrupted write left.
    snapshot.stamp = platform::fileStamp(target);
    return {file, recoveryHeader(snapshot)};
}

QByteArray SafetyCopies::trailer(qint64 contentBytes) const
{
    return recoveryTrailer(contentBytes);
}

SafetyCopiesInstalled::SafetyCopiesInstalled(const QString& folder)
{
    platform::AtomicFileWriter::setSafetyCopies(std::make_shared<SafetyCopies>(folder));
}

SafetyCopiesInstalled::~SafetyCopiesInstalled()
{
    platform::AtomicFileWriter::setSafetyCopies(nullptr);
}

} // namespace documents
