// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/SafetyCopies.h"

#include "documents/RecoveryStore.h"
#include "platform/FileStamp.h"
#include "platform/PlatformError.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace documents {

SafetyCopies::SafetyCopies(const QString& folder) : m_folder(folder)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    m_token = QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
}

SafetyCopies::~SafetyCopies()
{
    if (!m_lock)
        return;
    m_lock->release();
    try {
        QFile::remove(platform::privateRuntimeDir() + QLatin1Char('/') + recoveryLockName(m_token));
    } catch (const platform::PlatformError&) {
    }
}

platform::SafetyCopyPlace::Copy SafetyCopies::newCopy(const QString& target) const
{
    int serial = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_lock) {
            // The recovery store makes the folder too; a write in place may come first.
            QDir().mkpath(m_folder);
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
            m_lock = std::make_unique<platform::NamedLock>(recoveryLockName(m_token));
        }
        serial = ++m_serial;
    }
    RecoverySnapshot snapshot;
    snapshot.path = target;
    snapshot.written = QDateTime::currentDateTimeUtc();
    // The file as it was: a restored copy asks before it overwrites what the
    // interrupted write left.
    snapshot.stamp = platform::fileStamp(target);
    return {m_folder + QLatin1Char('/') + recoverySnapshotName(m_token, serial),
            recoveryHeader(snapshot)};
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
