// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/PlatformError.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Tests the single-instance support: a private runtime folder that must be a 0700 directory owned
// by the effective user, a named lock, and a message window that listens on a local socket in that
// folder and turns 32-bit numbers posted to it into messageReceived signals. Cases that need a
// second process run this executable again with kChildFlag. The constructor spots the flag and
// hands the process to runChild, which holds a lock or a listener and reports one line that
// startChild reads back. The folder cases point XDG_RUNTIME_DIR at a temporary folder through
// EnvOverride, which restores it when the scope ends. Socket names come from uniqueClassName, so
// no two cases in one run share a socket.
const QString kChildFlag = QStringLiteral("--single-instance-child");

// Sets or unsets an environment variable for one scope.
class EnvOverride
{
public:
    // Records whether the variable was set, and its old value, before changing it, so the
    // destructor can tell an unset variable from one set to an empty value; a nullopt value unsets
    // it.
    EnvOverride(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Puts back exactly the state seen at construction: the old value if there was one, otherwise
    // no variable at all.
    ~EnvOverride()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Copying is deleted because two copies would each restore the variable, and the second would
    // undo whatever changed it in between.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Points at the caller's string, which must outlive the object; every call site here passes a
    // literal.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Uses lstat so a symbolic link is described itself rather than its target; any failure, a missing
// path among them, gives nullopt.
std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool isPrivateFolder(const QString& path)
{
    const auto st = lstatOf(path);
    // Compares all twelve mode bits, setuid, setgid and sticky included, so 0700 is the only mode
    // accepted; a symlink fails S_ISDIR because lstat does not follow it.
    return st && S_ISDIR(st->st_mode) && (st->st_mode & 07777) == 0700 && st->st_uid == ::geteuid();
}

QString uniqueClassName()
{
    // Counts up for the life of the process, giving TestWindow1, TestWindow2 and so on, so each
    // case and data row binds a socket name that no earlier one used.
    static int counter = 0;
    return QStringLiteral("TestWindow%1").arg(++counter);
}

QString ownSocketPath(const QString& className)
{
    // Builds the path the tests expect the window's socket to take: for class TestWindow3 in
    // process 4242 it is the runtime folder followed by /TestWindow3.4242.
    return privateRuntimeDir() + QLatin1Char('/') + className + QLatin1Char('.') +
           QString::number(QCoreApplication::applicationPid());
}

// Window sockets are tried oldest first; an old time puts a stale entry ahead of
// the live listener so that it is certainly met on the way.
void makeOld(const QString& path)
{
    // The first entry leaves the access time untouched; the second sets the modification time to
    // 1,000,000,000 seconds after the epoch, older than any socket made during the run, and
    // AT_SYMLINK_NOFOLLOW changes a link itself rather than its target.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                        AT_SYMLINK_NOFOLLOW) == 0);
}

QList<quint32> receivedMessages(const QSignalSpy& spy)
{
    QList<quint32> messages;
    // Takes the first argument of each recorded emission, in the order the signals came.
    for (const QList<QVariant>& arguments : spy)
        messages.append(arguments.at(0).value<quint32>());
    return messages;
}

// The child roles: this executable run again to hold a lock or a listening socket
// in another process, which the parent then kills. Arguments: role, the parent's
// runtime folder, name. Reports one line and holds on until killed (or until the
// parent goes away and stdin closes).
[[noreturn]] void runChild(const QStringList& args)
{
    // Exit code 2 marks a malformed child command line; the parent then reads an empty report and
    // its comparison fails.
    if (args.size() != 3)
        std::_Exit(2);
    // Uses the parent's runtime folder, so the child's lock and socket are made where the parent
    // looks for them.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(args.at(1)));
    std::unique_ptr<NamedLock> lock;
    std::unique_ptr<MessageWindow> window;
    const char* line = "unknown role";
    if (args.at(0) == QLatin1String("lock")) {
        lock = std::make_unique<NamedLock>(args.at(2));
        // Reports whether the child took the lock itself or found it already held.
        line = lock->alreadyExisted() ? "busy" : "locked";
    } else if (args.at(0) == QLatin1String("listen")) {
        window = std::make_unique<MessageWindow>(args.at(2));
        line = window->listen() ? "listening" : "failed";
    }
    // The flush matters: stdout to a pipe is fully buffered, and the parent waits for this line
    // before it goes on.
    std::printf("%s\n", line);
    std::fflush(stdout);
    // The parent never writes, so this loop only ends when the pipe closes.
    while (std::fgetc(stdin) != EOF) {
    }
    // _Exit leaves without running destructors, so the lock and window objects are not torn down
    // here.
    std::_Exit(0);
}

// Starts a child role and returns its report line.
QByteArray startChild(QProcess& child, const QTemporaryDir& tmp, const QString& role,
                      const QString& name)
{
    // The child's own isolated user folders then land in our temporary folder,
    // which is cleaned up even though the child is killed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The offscreen platform lets the child start its application without a display; the last
    // three arguments are the ones runChild checks for.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"), kChildFlag, role,
                 qEnvironmentVariable("XDG_RUNTIME_DIR"), name});
    // Waits for a whole line; if the child exits or a wait times out first, readLine returns what
    // is there, possibly nothing, and the caller's comparison then fails.
    while (!child.canReadLine() && child.waitForReadyRead()) {
    }
    return child.readLine().trimmed();
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
public:
    // When the child flag is present runChild never returns, so no test case ever runs in a child.
    SingleInstanceTest()
    {
        // The folder is named after the application, as the real program names it.
        QCoreApplication::setApplicationName(QStringLiteral("Noteloom"));
        const QStringList args = QCoreApplication::arguments();
        const qsizetype at = args.indexOf(kChildFlag);
        // Everything after the flag is passed on: role, runtime folder and name.
        if (at >= 0)
            runChild(args.mid(at + 1));
    }

private Q_SLOTS:
    void createsPrivateFolder();
    void folderFollowsApplicationName_data();
    void folderFollowsApplicationName();
    void refusesUnsafeFolder_data();
    void refusesUnsafeFolder();
    void fallsBackToTempFolder_data();
    void fallsBackToTempFolder();

    void lockIsOwnedOnce();
    void lockOfKilledProcessIsFree();

    void postedMessageArrives_data();
    void postedMessageArrives();
    void windowComesAndGoes();
    void staleSocketsAreRemoved_data();
    void staleSocketsAreRemoved();
    void peerBytes_data();
    void peerBytes();
};

void SingleInstanceTest::createsPrivateFolder()
{
    QTemporaryDir xdg;
    QVERIFY(xdg.isValid());
    const EnvOverride override("XDG_RUNTIME_DIR", QFile::encodeName(xdg.path()));

    // A permissive umask must not widen the folder.
    const mode_t oldMask = ::umask(0);
    QString dir;
    try {
        dir = privateRuntimeDir();
    } catch (const PlatformError& e) {
        ::umask(oldMask);
        // The umask is restored before QFAIL because QFAIL returns from the test at once.
        QFAIL(qPrintable(e.message()));
    }
    ::umask(oldMask);

    // The folder is the application name in lower case, directly under XDG_RUNTIME_DIR.
    QCOMPARE(dir, xdg.path() + QStringLiteral("/noteloom"));
    QVERIFY(isPrivateFolder(dir));
    // Our own folder is accepted again as it stands.
    QCOMPARE(privateRuntimeDir(), dir);
}

void SingleInstanceTest::folderFollowsApplicationName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // empty: refused
    QTest::newRow("program") << QStringLiteral("Noteloom") << QStringLiteral("noteloom");
    QTest::newRow("other program")
        << QStringLiteral("Other Editor") << QStringLiteral("other editor");
    // Neither name is a single plain folder name: one is the parent entry and one holds a
    // separator, so both rows expect privateRuntimeDir to throw.
    QTest::newRow("parent folder") << QStringLiteral("..") << QString();
    QTest::newRow("path") << QStringLiteral("a/b") << QString();
}

void SingleInstanceTest::folderFollowsApplicationName()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QTemporaryDir xdg;
    QVERIFY(xdg.isValid());
    const EnvOverride override("XDG_RUNTIME_DIR", QFile::encodeName(xdg.path()));
    const QString original = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    // The guard restores the application name even when a QVERIFY returns early, so later cases
    // keep the usual name.
    const auto restore =
        qScopeGuard([&original] { QCoreApplication::setApplicationName(original); });

    if (folder.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(PlatformError, privateRuntimeDir());
        // A refusal must create nothing, not even a partial folder.
        QCOMPARE(QDir(xdg.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        // The lock then degrades to "no other instance", as for an unsafe folder.
        const NamedLock first(QStringLiteral("lock"));
        // A second lock of the same name still reports no other holder, so neither lock is really
        // taken.
        QVERIFY(!NamedLock(QStringLiteral("lock")).alreadyExisted());
    } else {
        QCOMPARE(privateRuntimeDir(), xdg.path() + QLatin1Char('/') + folder);
        const NamedLock lock(QStringLiteral("lock"));
        // The lock makes a file named after it inside the private folder.
        QVERIFY(QFile::exists(xdg.path() + QLatin1Char('/') + folder + QStringLiteral("/lock")));
    }
}

void SingleInstanceTest::refusesUnsafeFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("group bits") << QStringLiteral("mode 0750");
    QTest::newRow("other bits") << QStringLiteral("mode 0701");
    QTest::newRow("symlink to a private folder") << QStringLiteral("symlink");
    QTest::newRow("regular file") << QStringLiteral("file");
}

void SingleInstanceTest::refusesUnsafeFolder()
{
    QFETCH(QString, kind);
    QTemporaryDir xdg;
    QVERIFY(xdg.isValid());
    // Plants something at the exact path the folder would take, before the runtime folder is
    // looked up.
    const QString planted = xdg.path() + QStringLiteral("/noteloom");
    const QByteArray native = QFile::encodeName(planted);
    if (kind.startsWith(QLatin1String("mode "))) {
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        // chmod runs after mkdir because mkdir's mode is reduced by the umask; the text after
        // "mode " is parsed as octal, so "0750" becomes 0750.
        QVERIFY(::chmod(native.constData(), mode_t(kind.mid(5).toUInt(nullptr, 8))) == 0);
    } else if (kind == QLatin1String("symlink")) {
        const QString target = xdg.path() + QStringLiteral("/elsewhere");
        QVERIFY(::mkdir(QFile::encodeName(target).constData(), 0700) == 0);
        // The target is itself a valid private folder, so the link alone is what the folder check
        // must refuse.
        QVERIFY(::symlink(QFile::encodeName(target).constData(), native.constData()) == 0);
    } else {
        QFile file(planted);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const EnvOverride override("XDG_RUNTIME_DIR", QFile::encodeName(xdg.path()));

    try {
        privateRuntimeDir();
        QFAIL("an unsafe private folder was accepted");
    } catch (const PlatformError& e) {
        // The error message has to name the offending path.
        QVERIFY2(e.message().contains(planted), qPrintable(e.message()));
    }

    // Everything built on the folder degrades quietly instead: no lock is held,
    // nothing listens, nothing is found.
    const NamedLock first(QStringLiteral("lock"));
    const NamedLock second(QStringLiteral("lock"));
    QVERIFY(!first.alreadyExisted());
    QVERIFY(!second.alreadyExisted());
    MessageWindow window(QStringLiteral("Window"));
    QVERIFY(!window.listen());
    QVERIFY(!windowExists(QStringLiteral("Window")));
    QVERIFY(!postMessageToWindow(QStringLiteral("Window"), 1));
}

void SingleInstanceTest::fallsBackToTempFolder_data()
{
    QTest::addColumn<QString>("xdg");
    // A null QString unsets the variable while an empty one sets it to nothing; "{tmp}" is
    // replaced by the case's own temporary folder.
    QTest::newRow("unset") << QString();
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("relative") << QStringLiteral("runtime");
    QTest::newRow("missing") << QStringLiteral("{tmp}/missing");
    QTest::newRow("a file") << QStringLiteral("{tmp}/file");
}

void SingleInstanceTest::fallsBackToTempFolder()
{
    QFETCH(QString, xdg);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    {
        QFile file(tmp.path() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    xdg.replace(QStringLiteral("{tmp}"), tmp.path());
    // TMPDIR points at the temporary folder, so the fallback folder is made there and removed with
    // it.
    const EnvOverride tmpOverride("TMPDIR", QFile::encodeName(tmp.path()));
    const EnvOverride xdgOverride("XDG_RUNTIME_DIR",
                                  xdg.isNull() ? std::nullopt
                                               : std::optional<QByteArray>(QFile::encodeName(xdg)));

    // canonicalPath resolves links in the temporary path; the expected name is the lower-case
    // application name, a dash and the effective user id, for uid 1000 the name ending in -1000.
    const QString expected = QDir(tmp.path()).canonicalPath() + QStringLiteral("/noteloom-") +
                             QString::number(::geteuid());
    QCOMPARE(privateRuntimeDir(), expected);
    QVERIFY(isPrivateFolder(expected));

    // The folder is usable: a lock really is taken there.
    const NamedLock lock(QStringLiteral("lock"));
    QVERIFY(!lock.alreadyExisted());
    // A second lock while the first still lives must report the name taken.
    QVERIFY(NamedLock(QStringLiteral("lock")).alreadyExisted());
    QVERIFY(QFile::exists(expected + QStringLiteral("/lock")));
}

void SingleInstanceTest::lockIsOwnedOnce()
{
    const QString name = QStringLiteral("owned-once");
    {
        NamedLock first(name);
        QVERIFY(!first.alreadyExisted());
        // Locks of different names do not affect each other.
        QVERIFY(!NamedLock(QStringLiteral("another-name")).alreadyExisted());
        {
            const NamedLock second(name);
            QVERIFY(second.alreadyExisted());
        }
        // The loser going away leaves the owner's lock in place.
        QVERIFY(NamedLock(name).alreadyExisted());

        // Releasing twice is allowed; after it the name is free even though first still exists.
        first.release();
        first.release();
        QVERIFY(!NamedLock(name).alreadyExisted());

        const NamedLock third(name);
        QVERIFY(!third.alreadyExisted());
        // The name can be taken again after a release, and the new owner blocks others just as the
        // first did.
        QVERIFY(NamedLock(name).alreadyExisted());
    }
    // Destruction releases as well.
    QVERIFY(!NamedLock(name).alreadyExisted());
}

void SingleInstanceTest::lockOfKilledProcessIsFree()
{
    const QString name = QStringLiteral("held-by-child");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QProcess child;
    // The child reports "locked" only once it holds the lock, so the check below cannot race the
    // child's start.
    QCOMPARE(startChild(child, tmp, QStringLiteral("lock"), name), QByteArray("locked"));
    QVERIFY(NamedLock(name).alreadyExisted());

    // kill ends the child with no chance to clean up; once it has exited the lock must be free
    // anyway.
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(!NamedLock(name).alreadyExisted());
}

void SingleInstanceTest::postedMessageArrives_data()
{
    QTest::addColumn<quint32>("message");
    // The rows cover zero, the high bit, all ones and a value with four different bytes, so byte
    // order and the sign bit are both exercised.
    QTest::newRow("zero") << quint32(0);
    QTest::newRow("small") << quint32(1025);
    QTest::newRow("every byte differs") << quint32(0x12345678);
    QTest::newRow("high bit") << quint32(0x80000001);
    QTest::newRow("all ones") << quint32(0xffffffff);
}

void SingleInstanceTest::postedMessageArrives()
{
    QFETCH(quint32, message);
    const QString className = uniqueClassName();
    MessageWindow window(className);
    QVERIFY(window.listen());
    QSignalSpy spy(&window, &MessageWindow::messageReceived);

    QVERIFY(postMessageToWindow(className, message));
    // QTRY_COMPARE runs the event loop while it waits, and delivery to the window only happens
    // there.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<quint32>(), message);
}

void SingleInstanceTest::windowComesAndGoes()
{
    const QString className = uniqueClassName();
    // Before any window of the class exists, probing and posting both fail.
    QVERIFY(!windowExists(className));
    QVERIFY(!postMessageToWindow(className, 7));

    auto window = std::make_unique<MessageWindow>(className);
    QVERIFY(window->listen());
    // Listening again on a window that already listens still succeeds.
    QVERIFY(window->listen());
    QSignalSpy spy(window.get(), &MessageWindow::messageReceived);
    const QString socketPath = ownSocketPath(className);
    QVERIFY(lstatOf(socketPath).has_value());
    QVERIFY(windowExists(className));
    // Windows of other classes are not confused with it.
    QVERIFY(!windowExists(className + QStringLiteral("X")));
    // A name that is a prefix of the class, such as TestWindow1 for TestWindow12, is not taken for
    // it either.
    QVERIFY(!windowExists(className.left(className.size() - 1)));

    // A second window of the class in this process cannot take over the first's socket.
    {
        MessageWindow second(className);
        QVERIFY(!second.listen());
    }
    QVERIFY(postMessageToWindow(className, 7));
    QTRY_COMPARE(receivedMessages(spy), QList<quint32>{7});
    // Probing for the window delivers nothing.
    QVERIFY(windowExists(className));

    // Destroying the window removes its socket file, so afterwards nothing can be found or posted
    // to.
    window.reset();
    QVERIFY(!lstatOf(socketPath).has_value());
    QVERIFY(!windowExists(className));
    QVERIFY(!postMessageToWindow(className, 8));
    // The failed post adds nothing to what the spy already had.
    QCOMPARE(receivedMessages(spy), QList<quint32>{7});
}

void SingleInstanceTest::staleSocketsAreRemoved_data()
{
    // killedListener picks a stale entry whose listener process was killed, otherwise a plain file
    // with a socket-like name; liveListener adds a working window of the same class.
    QTest::addColumn<bool>("killedListener");
    QTest::addColumn<bool>("liveListener");
    QTest::newRow("killed listener alone") << true << false;
    QTest::newRow("killed listener and a live one") << true << true;
    QTest::newRow("leftover file alone") << false << false;
    QTest::newRow("leftover file and a live listener") << false << true;
}

void SingleInstanceTest::staleSocketsAreRemoved()
{
    QFETCH(bool, killedListener);
    QFETCH(bool, liveListener);
    const QString className = uniqueClassName();

    QString stale;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    if (killedListener) {
        QProcess child;
        QCOMPARE(startChild(child, tmp, QStringLiteral("listen"), className),
                 QByteArray("listening"));
        // The stale socket is named with the child's process id, which is read before the kill.
        stale = privateRuntimeDir() + QLatin1Char('/') + className + QLatin1Char('.') +
                QString::number(child.processId());
        // A listener that never serves its connections still takes them without
        // holding us up.
        QVERIFY(windowExists(className));
        QVERIFY(postMessageToWindow(className, 1));
        child.kill();
        QVERIFY(child.waitForFinished());
    } else {
        // A regular file that follows the class's naming pattern, with nothing listening behind
        // it.
        stale = privateRuntimeDir() + QLatin1Char('/') + className + QStringLiteral(".999999999");
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(lstatOf(stale).has_value());
    makeOld(stale);

    // optional lets the window and its spy exist only in the rows that need them, made in this
    // order so the spy watches a live object.
    std::optional<MessageWindow> window;
    std::optional<QSignalSpy> spy;
    if (liveListener) {
        window.emplace(className);
        QVERIFY(window->listen());
        spy.emplace(&*window, &MessageWindow::messageReceived);
    }

    // The post succeeds only when a live listener exists, and in every row the stale entry is
    // removed along the way.
    QCOMPARE(postMessageToWindow(className, 42), liveListener);
    QVERIFY(!lstatOf(stale).has_value());
    if (liveListener)
        QTRY_COMPARE(receivedMessages(*spy), QList<quint32>{42});
}

void SingleInstanceTest::peerBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<quint32>>("expected");
    QTest::newRow("one number, little-endian")
        << QByteArray("\x01\x02\x03\x04", 4) << QList<quint32>{0x04030201};
    QTest::newRow("two numbers") << QByteArray("\x05\0\0\0\x06\0\0\0", 8) << QList<quint32>{5, 6};
    QTest::newRow("nothing") << QByteArray() << QList<quint32>{};
    QTest::newRow("three bytes") << QByteArray("abc") << QList<quint32>{};
    // One byte beyond a complete number yields nothing at all, not even the complete number in
    // front of it.
    QTest::newRow("five bytes") << QByteArray("\x05\0\0\0\x01", 5) << QList<quint32>{};
    QTest::newRow("text") << QByteArray("/home/user/notes.txt\n") << QList<quint32>{};
    // 65,536 bytes is a multiple of four, yet the row expects no message.
    QTest::newRow("a flood") << QByteArray(64 * 1024, 'x') << QList<quint32>{};
}

void SingleInstanceTest::peerBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<quint32>, expected);
    const QString className = uniqueClassName();
    MessageWindow window(className);
    QVERIFY(window.listen());
    QSignalSpy spy(&window, &MessageWindow::messageReceived);

    QLocalSocket peer;
    // Connects straight to the window's socket, bypassing postMessageToWindow, so that raw bytes
    // can be sent.
    peer.connectToServer(ownSocketPath(className));
    QVERIFY(peer.waitForConnected());
    if (!bytes.isEmpty()) {
        QCOMPARE(peer.write(bytes), bytes.size());
        // Waits until every byte has been handed to the socket before disconnecting.
        while (peer.bytesToWrite() > 0)
            QVERIFY(peer.waitForBytesWritten());
    }
    peer.disconnectFromServer();

    // An ordinary post after it still arrives. The peer's connection was accepted
    // before the post's, so once no connection is left open the peer's bytes
    // have been dealt with as well.
    constexpr quint32 kAfter = 0xC0FFEE;
    QVERIFY(postMessageToWindow(className, kAfter));
    QTRY_VERIFY(receivedMessages(spy).contains(kAfter));
    // Counting the window's child sockets relies on accepted connections being children of the
    // window.
    QTRY_COMPARE(window.findChildren<QLocalSocket*>().size(), 0);
    QList<quint32> fromPeer = receivedMessages(spy);
    // Drops the post's own message, leaving only what the peer's bytes produced.
    fromPeer.removeOne(kAfter);
    QCOMPARE(fromPeer, expected);
}

NOTELOOM_TEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
