// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoveryWriter.h"

#include "platform/BackgroundThread.h"
#include "platform/PlatformError.h"

#include <QElapsedTimer>
#include <QFile>

#include <exception>
#include <new>

namespace documents {

// Lives on the writer's thread; its functions run there, one at a time, in the
// order they were queued.
class RecoveryWorker : public QObject
{
    Q_OBJECT
public:
    void prepareRoom(quint64 job, qsizetype size)
    {
        QElapsedTimer preparing;
        preparing.start();
        auto room = std::make_shared<QByteArray>();
        try {
            *room = QByteArray(size, '\0');
        } catch (const std::bad_alloc&) {
            // The copy then takes memory of its own, or fails there.
        }
        Q_EMIT roomReady(job, std::move(room), preparing.elapsed());
    }

    void write(quint64 job, const QString& file, const RecoveryHeader& header,
               const QByteArray& utf8, const platform::TextFormat& format, qint64 spentMs)
    {
        QElapsedTimer writing;
        writing.start();
        QString reason;
        try {
            writeRecoverySnapshot(file, header, utf8, format);
        } catch (const platform::PlatformError& error) {
            reason = error.message();
        } catch (const std::exception& error) {
            // Nothing may leave the worker's thread: that would end the program.
            reason = QString::fromLocal8Bit(error.what());
        }
        Q_EMIT written(job, file, spentMs + writing.elapsed(), reason);
    }

Q_SIGNALS:
    void roomReady(quint64 job, documents::RecoveryWriter::Room room, qint64 roomMs);
    void written(quint64 job, const QString& file, qint64 costMs, const QString& reason);
};

RecoveryWriter::RecoveryWriter(QObject* parent) : QObject(parent), m_worker(new RecoveryWorker)
{
    m_thread.setObjectName(QStringLiteral("recovery writer"));
    m_worker->moveToThread(&m_thread);
    // The worker's answers pass through this object's signals, queued to
    // whoever listens on the window's thread.
    connect(m_worker, &RecoveryWorker::roomReady, this, &RecoveryWriter::roomReady,
            Qt::DirectConnection);
    connect(m_worker, &RecoveryWorker::written, this, &RecoveryWriter::written,
            Qt::DirectConnection);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // The window's thread comes first: on a busy machine the preparing, encoding
    // and writing of a big document must not take the core it types on.
    QMetaObject::invokeMethod(
        m_worker, [] { platform::makeCurrentThreadBackground(); }, Qt::QueuedConnection);
}

RecoveryWriter::~RecoveryWriter()
{
    wait();
    m_thread.quit();
    m_thread.wait();
}

void RecoveryWriter::prepareRoom(quint64 job, qsizetype size)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, job, size] { worker->prepareRoom(job, size); },
        Qt::QueuedConnection);
}

void RecoveryWriter::write(quint64 job, const QString& file, const RecoveryHeader& header,
                           QByteArray utf8, const platform::TextFormat& format, qint64 spentMs)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, job, file, header, utf8 = std::move(utf8), format, spentMs] {
            worker->write(job, file, header, utf8, format, spentMs);
        },
        Qt::QueuedConnection);
}

void RecoveryWriter::remove(const QString& file)
{
    QMetaObject::invokeMethod(
        m_worker, [file] { QFile::remove(file); }, Qt::QueuedConnection);
}

void RecoveryWriter::wait()
{
    // The worker takes its jobs in order: when this empty one has run, every
    // job given before it has.
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace documents

#include "RecoveryWriter.moc"
