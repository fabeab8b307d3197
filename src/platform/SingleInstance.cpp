// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QtEndian>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include "platform/win/WinPlatform.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 1000;
constexpr qsizetype MessageSize = sizeof(quint32);
// A poster sends one number; a few in one connection are tolerated, a stream is not.
constexpr qsizetype MaxBytesPerConnection = 16 * MessageSize;
// A peer that connects and then neither sends nor closes is not kept around.
constexpr int IdleConnectionMs = 5000;

#ifdef Q_OS_WIN

// The temp folder is the user's own (below the profile, which only the user and
// the administrators may open), so the folder in it needs no owner or mode checks;
// only a link in its place could lead elsewhere.
void verifyPrivateDir(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        throw PlatformError(
            QStringLiteral("The private folder %1 is a symbolic link, not a folder").arg(shown));
    if (!info.isDir())
        throw PlatformError(QStringLiteral("The private folder %1 is not a folder").arg(shown));
}

// When the entry was last changed; nothing when it is gone.
std::optional<qint64> modifiedTime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toMSecsSinceEpoch();
}

// A window's socket is a named pipe, outside the file system; the file of the
// same name in the private folder only marks that the window exists, so that
// windows can be found by listing the folder as on other systems. Pipe names
// are seen by every user, hence the program's name in front, and the pid
// keeps them apart.
QString listenName(const QString& path)
{
    const QFileInfo info(path);
    return QFileInfo(info.path()).fileName() + QLatin1Char('-') + info.fileName();
}

#else

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// XDG_RUNTIME_DIR counts only when it names a folder we can create entries in;
// a stale or bogus value falls back to the temp folder instead of failing.
QString usableXdgRuntimeDir()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        return {};
    const QByteArray native = QFile::encodeName(dir);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return {};
    return QDir::cleanPath(dir);
}

// The checks that keep another user from planting the folder to reach us.
void verifyPrivateDir(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        const int error = errno;
        throw PlatformError(QStringLiteral("Cannot inspect the private folder %1: %2")
                                .arg(shown, errnoText(error)));
    }
    if (S_ISLNK(st.st_mode))
        throw PlatformError(
            QStringLiteral("The private folder %1 is a symbolic link, not a folder").arg(shown));
    if (!S_ISDIR(st.st_mode))
        throw PlatformError(QStringLiteral("The private folder %1 is not a folder").arg(shown));
    if (st.st_uid != ::geteuid())
        throw PlatformError(
            QStringLiteral("The private folder %1 belongs to another user").arg(shown));
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw PlatformError(QStringLiteral("The private folder %1 is open to other users (mode %2)")
                                .arg(shown)
                                .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
}

// When the entry was last changed, in nanoseconds; nothing when it is gone.
std::optional<qint64> modifiedTime(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The socket of a window is the file itself.
QString listenName(const QString& path)
{
    return path;
}

#endif

// Whether a directory entry has the shape of a window socket of the class: "<class>.<pid>".
bool isWindowSocketName(const QString& fileName, const QString& className)
{
    if (fileName.size() <= className.size() + 1 || !fileName.startsWith(className) ||
        fileName.at(className.size()) != QLatin1Char('.'))
        return false;
    const QStringView pid = QStringView(fileName).mid(className.size() + 1);
    return std::all_of(pid.begin(), pid.end(), [](QChar c) { return c.isDigit(); });
}

bool isValidName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// The window sockets of the class, oldest first: the longest-lived window is the
// one most likely to belong to the instance that holds the lock.
QStringList windowSockets(const QString& className)
{
    if (!isValidName(className))
        return {};
    QString dir;
    try {
        dir = privateRuntimeDir();
    } catch (const PlatformError&) {
        return {}; // no safe place to look: behave as if no window answers
    }
    struct Candidate
    {
        QString path;
        qint64 modified;
    };
    std::vector<Candidate> candidates;
    const QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    for (const QString& name : names) {
        if (!isWindowSocketName(name, className))
            continue;
        const QString path = dir + QLatin1Char('/') + name;
        const std::optional<qint64> modified = modifiedTime(path);
        if (!modified)
            continue;
        candidates.push_back({path, *modified});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return a.path < b.path;
    });
    QStringList paths;
    paths.reserve(qsizetype(candidates.size()));
    for (const Candidate& c : candidates)
        paths.append(c.path);
    return paths;
}

// Connects to one window socket. A refused connection means nobody listens there
// any more (its process died), so the leftover is removed; a timeout (a wedged
// listener with a full backlog) is only skipped.
bool connectToWindow(QLocalSocket& socket, const QString& path)
{
    socket.connectToServer(listenName(path));
    if (socket.waitForConnected(ConnectTimeoutMs))
        return true;
#ifdef Q_OS_WIN
    // A pipe is gone with its process; only the marking file stays behind.
    if (socket.error() == QLocalSocket::ServerNotFoundError)
        QFile::remove(path);
#endif
    if (socket.error() == QLocalSocket::ConnectionRefusedError)
        QFile::remove(path);
    socket.abort();
    return false;
}

void disconnectFromWindow(QLocalSocket& socket)
{
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(WriteTimeoutMs);
}

// Window sockets this process listens on; a second window of the same class here
// would otherwise take over the first one's socket name.
QMutex g_listeningMutex;
QSet<QString> g_listening;

bool claimSocketPath(const QString& path)
{
    const QMutexLocker locker(&g_listeningMutex);
    if (g_listening.contains(path))
        return false;
    g_listening.insert(path);
    return true;
}

void releaseSocketPath(const QString& path)
{
    const QMutexLocker locker(&g_listeningMutex);
    g_listening.remove(path);
}

// One incoming connection: its bytes are collected until the peer closes, then
// delivered as message numbers if they are a whole number of them. Anything
// longer, or a peer that lingers, is cut off without delivering.
void serveConnection(MessageWindow* window, QLocalSocket* socket)
{
    struct State
    {
        QByteArray received;
        bool dropped = false;
    };
    auto state = std::make_shared<State>();

    const auto drop = [socket, state] {
        state->dropped = true;
        socket->abort();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, window, [socket, state, drop] {
        if (state->dropped)
            return;
        state->received += socket->readAll();
        if (state->received.size() > MaxBytesPerConnection)
            drop();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, window, [window, socket, state] {
        socket->deleteLater();
        if (state->dropped)
            return;
        state->received += socket->readAll();
        const QByteArray bytes = std::exchange(state->received, {});
        if (bytes.isEmpty() || bytes.size() % MessageSize != 0 ||
            bytes.size() > MaxBytesPerConnection)
            return;
        const QPointer<MessageWindow> alive(window);
        for (qsizetype at = 0; at < bytes.size() && alive; at += MessageSize)
            Q_EMIT window->messageReceived(qFromLittleEndian<quint32>(bytes.constData() + at));
    });
    QTimer::singleShot(IdleConnectionMs, socket, drop);
}

} // namespace

QString privateRuntimeDir()
{
    // Named after the program, so that its instances, and only they, meet there.
    const QString name = QCoreApplication::applicationName().toLower();
    if (!isValidName(name))
        throw PlatformError(
            QStringLiteral("The application name \"%1\" cannot name a folder").arg(name));
#ifdef Q_OS_WIN
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    if (!QDir().mkpath(path))
        throw PlatformError(QStringLiteral("Cannot create the private folder %1")
                                .arg(QDir::toNativeSeparators(path)));
#else
    QString path = usableXdgRuntimeDir();
    if (!path.isEmpty())
        path += QLatin1Char('/') + name;
    else
        path = QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') +
               QString::number(::geteuid());

    // 0700 is asked for outright; the umask can only narrow that, never widen it.
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        const int error = errno;
        throw PlatformError(QStringLiteral("Cannot create the private folder %1: %2")
                                .arg(QDir::toNativeSeparators(path), errnoText(error)));
    }
#endif
    // Checked whether we made it or found it, so that a folder planted between
    // the two calls is caught as well.
    verifyPrivateDir(path);
    return path;
}

#ifdef Q_OS_WIN

NamedLock::NamedLock(const QString& name)
{
    // As with the file lock below, a name that cannot be used leaves the program
    // a first instance.
    if (!isValidName(name))
        return;
    m_mutex = std::make_unique<win::NamedMutex>(name.toStdWString());
    m_alreadyExisted = m_mutex->alreadyExisted();
    if (m_alreadyExisted)
        m_mutex.reset(); // closes the handle without releasing what another holder owns
}

NamedLock::~NamedLock() = default;

void NamedLock::release()
{
    m_mutex.reset();
}

#else

NamedLock::NamedLock(const QString& name)
{
    // Failures other than "held elsewhere" are deliberately quiet: the program
    // then simply runs as a first instance without the lock.
    if (!isValidName(name))
        return;
    QString path;
    try {
        path = privateRuntimeDir() + QLatin1Char('/') + name;
    } catch (const PlatformError&) {
        return;
    }
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                    S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_fd = fd;
        return;
    }
    if (errno == EWOULDBLOCK)
        m_alreadyExisted = true;
    ::close(fd);
}

NamedLock::~NamedLock()
{
    release();
}

void NamedLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

#endif

MessageWindow::MessageWindow(const QString& className, QObject* parent)
    : QObject(parent), m_className(className)
{
}

MessageWindow::~MessageWindow()
{
    if (!m_server)
        return;
    const QString path = m_path;
    // Connections still open must not deliver into a window that is going away.
    const QList<QLocalSocket*> sockets = m_server->findChildren<QLocalSocket*>();
    for (QLocalSocket* socket : sockets)
        socket->disconnect(this);
    delete m_server;
    m_server = nullptr;
    QFile::remove(path);
    releaseSocketPath(path);
}

bool MessageWindow::listen()
{
    if (m_server)
        return true;
    if (!isValidName(m_className))
        return false;
    QString path;
    try {
        path = privateRuntimeDir() + QLatin1Char('/') + m_className + QLatin1Char('.') +
               QString::number(QCoreApplication::applicationPid());
    } catch (const PlatformError&) {
        return false;
    }
    if (!claimSocketPath(path))
        return false;

    // A file of exactly this name can only be left over by an earlier process
    // that had our pid.
    QLocalServer::removeServer(path);
#ifdef Q_OS_WIN
    QFile mark(path);
    if (!mark.open(QIODevice::WriteOnly)) {
        releaseSocketPath(path);
        return false;
    }
    mark.close();
#endif
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(listenName(path))) {
        delete server;
#ifdef Q_OS_WIN
        QFile::remove(path);
#endif
        releaseSocketPath(path);
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection())
            serveConnection(this, socket);
    });
    m_server = server;
    m_path = path;
    return true;
}

bool postMessageToWindow(const QString& className, quint32 message)
{
    char payload[MessageSize];
    qToLittleEndian(message, payload);
    const QStringList paths = windowSockets(className);
    for (const QString& path : paths) {
        QLocalSocket socket;
        if (!connectToWindow(socket, path))
            continue;
        const bool sent =
            socket.write(payload, MessageSize) == MessageSize &&
            (socket.bytesToWrite() == 0 || socket.waitForBytesWritten(WriteTimeoutMs));
        disconnectFromWindow(socket);
        if (sent)
            return true;
    }
    return false;
}

bool windowExists(const QString& className)
{
    const QStringList paths = windowSockets(className);
    for (const QString& path : paths) {
        QLocalSocket socket;
        if (!connectToWindow(socket, path))
            continue;
        disconnectFromWindow(socket);
        return true;
    }
    return false;
}

} // namespace platform
