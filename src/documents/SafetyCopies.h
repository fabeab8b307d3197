// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/RecoveryFolder.h"
#include "platform/AtomicFile.h"

#include <QString>

#include <memory>
#include <mutex>

namespace documents {

// Keeps the copy of a file's old contents that a write in place makes as one of
// this process's recovery snapshots (the file's path, its stamp, the old bytes):
// a crash or a kill mid-write leaves it in the recovery folder, and the next start
// offers it like any unsaved text. A copy that has served is removed by the writer.
class SafetyCopies : public platform::SafetyCopyPlace
{
public:
    explicit SafetyCopies(const QString& folder);
    ~SafetyCopies() override;

    Copy newCopy(const QString& target) const override;
    QByteArray trailer(qint64 contentBytes) const override;

private:
    mutable std::mutex m_mutex;
    // Claimed with the first copy: most runs never write in place.
    mutable RecoveryFolder m_folder;
    mutable int m_serial = 0;
};

// Makes a SafetyCopies in folder the writer's place for copies while it lives;
// made once at start-up, before the first write.
class SafetyCopiesInstalled
{
public:
    explicit SafetyCopiesInstalled(const QString& folder);
    ~SafetyCopiesInstalled();
    SafetyCopiesInstalled(const SafetyCopiesInstalled&) = delete;
    SafetyCopiesInstalled& operator=(const SafetyCopiesInstalled&) = delete;
};

} // namespace documents
