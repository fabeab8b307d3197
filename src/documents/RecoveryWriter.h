// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/RecoverySnapshot.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace documents {

class RecoveryWorker;

// The recovery store's file work, done on a thread of its own in the order it is
// given: a document's removal never overtakes its last write. Each answer comes
// back as a signal, queued to the receiver's thread, and names the job by the
// number its caller gave it.
class RecoveryWriter : public QObject
{
    Q_OBJECT
public:
    explicit RecoveryWriter(QObject* parent = nullptr);
    // Finishes every job queued (a normal end removes the snapshots), then ends
    // the thread.
    ~RecoveryWriter() override;

    // Fresh memory of size bytes, touched once on the worker's thread (fresh pages
    // are slow to fill the first time): answered by roomReady.
    void prepareRoom(quint64 job, qsizetype size);
    // writeRecoverySnapshot on the worker's thread; spentMs is what the job cost
    // before it came here. Answered by written.
    void write(quint64 job, const QString& file, const RecoveryHeader& header, QByteArray utf8,
               const platform::TextFormat& format, qint64 spentMs);
    void remove(const QString& file);
    // Returns once every job given so far is done.
    void wait();

    // Memory made ready for a copy. Held by a pointer so that it arrives with no
    // other owner: a shared QByteArray would be copied afresh on its first write.
    using Room = std::shared_ptr<QByteArray>;

Q_SIGNALS:
    // *room is empty when there was no memory for it.
    void roomReady(quint64 job, documents::RecoveryWriter::Room room, qint64 roomMs);
    // reason is empty when the snapshot reached the disk.
    void written(quint64 job, const QString& file, qint64 costMs, const QString& reason);

private:
    QThread m_thread;
    RecoveryWorker* m_worker;
};

} // namespace documents
