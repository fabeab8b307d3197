// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

#ifdef Q_OS_WIN
namespace platform::win {
class NamedMutex;
}
#endif

namespace platform {

// The per-user private folder that holds the named lock and the window sockets:
// $XDG_RUNTIME_DIR/<application name in lower case>, or a folder of this user's
// under the temp folder ("<name>-<uid>").
// Created with mode 0700; a folder that exists but is not ours or is open to
// others is refused (PlatformError), since another user could then reach us.
QString privateRuntimeDir();

// A named lock in the manner of a Windows named mutex: an advisory file lock on a
// file of that name in the private folder. The kernel drops it when the process dies.
// On Windows it is the named mutex itself (platform/win).
class NamedLock
{
public:
    // Creates (or opens) the lock and tries to own it at once.
    explicit NamedLock(const QString& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // True when another process (or another NamedLock) held it already.
    bool alreadyExisted() const { return m_alreadyExisted; }
    // Gives up ownership and the handle; safe to call more than once.
    void release();

private:
#ifdef Q_OS_WIN
    std::unique_ptr<win::NamedMutex> m_mutex;
#else
    int m_fd = -1;
#endif
    bool m_alreadyExisted = false;
};

// The listening end of a top-level window that other processes find by class
// name and post messages to: a local socket "<class>.<pid>" in the private folder.
// Only a 32-bit message number travels; anything else a peer sends is dropped.
class MessageWindow : public QObject
{
    Q_OBJECT
public:
    explicit MessageWindow(const QString& className, QObject* parent = nullptr);
    ~MessageWindow() override;

    // Starts listening; false (and nothing listens) when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    void messageReceived(quint32 message);

private:
    QString m_className;
    QString m_path; // the socket's file in the private folder, while listening
    QLocalServer* m_server = nullptr;
};

// The stand-in for FindWindow + PostMessage: finds a listening window of the class
// and posts the message to it. Returns false when no such window answers. Sockets
// left behind by a dead process are removed on the way.
bool postMessageToWindow(const QString& className, quint32 message);

// True when some window of the class is listening.
bool windowExists(const QString& className);

} // namespace platform
