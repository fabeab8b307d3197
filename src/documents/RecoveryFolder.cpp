// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoveryFolder.h"

#include "platform/PlatformError.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

namespace documents {

namespace {

// Every snapshot file ends with this suffix. The directory listings below match on it to tell
// snapshots apart from the lock and "unreadable" entries.
const QString Suffix = QStringLiteral(".snapshot");

QString lockName(const QString& token)
{
    return QStringLiteral("RECOVERY.") + token;
}

// The lock file sits in the private runtime folder, not in the recovery folder. Any PlatformError
// raised on the way is swallowed, so the destructor and removeEndedLocks never throw from here.
void removeLockFile(const QString& token)
{
    try {
        QFile::remove(platform::privateRuntimeDir() + QLatin1Char('/') + lockName(token));
    } catch (const platform::PlatformError&) {
    }
}

} // namespace

QString RecoveryFolder::defaultPath()
{
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: the copies belong to this machine and need not roam.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Noteloom/recovery");
#else
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty or relative XDG_STATE_HOME is ignored, and the default under the home folder is
    // used instead.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/noteloom/recovery");
#endif
}

RecoveryFolder::RecoveryFolder(QString path) : m_path(std::move(path))
{
    // 64 random bits written as exactly 16 hex digits with zero padding, e.g. 0x2a gives
    // "000000000000002a". The token therefore never holds a "-", so tokenOf can split a file name
    // at the first one.
    const quint64 random = QRandomGenerator::system()->generate64();
    m_token = QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
}

RecoveryFolder::~RecoveryFolder()
{
    if (!m_lock)
        return;
    m_lock->release();
    removeLockFile(m_token);
}

void RecoveryFolder::claim()
{
    // The early return makes a second call do nothing, and the lock is taken only once.
    if (m_lock)
        return;
    // The folder is made and restricted to its owner before the lock is taken. The permissions are
    // set even when the folder already existed.
    QDir().mkpath(m_path);
    QFile::setPermissions(m_path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_lock = std::make_unique<platform::NamedLock>(lockName(m_token));
}

QString RecoveryFolder::snapshotFile(int serial) const
{
    // With token "000000000000002a" and serial 3, this gives "<path>/000000000000002a-3.snapshot".
    return m_path + QLatin1Char('/') + QStringLiteral("%1-%2").arg(m_token).arg(serial) + Suffix;
}

QString RecoveryFolder::unreadablePath() const
{
    return m_path + QStringLiteral("/unreadable");
}

QString RecoveryFolder::tokenOf(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    // The text before the first "-". It is empty when the name has no "-" or starts with one, and
    // such files are skipped as orphans.
    return dash > 0 ? name.left(dash) : QString();
}

void RecoveryFolder::removeOwnSnapshots() const
{
    // The pattern names this token only, so snapshots of other processes that are still running
    // are left alone.
    const QStringList names =
        QDir(m_path).entryList({m_token + QStringLiteral("-*") + Suffix}, QDir::Files);
    for (const QString& name : names)
        QFile::remove(m_path + QLatin1Char('/') + name);
}

QStringList RecoveryFolder::orphanedSnapshots() const
{
    QStringList orphaned;
    // Caches each token's verdict, so each token's lock is probed at most once however many
    // snapshots it left.
    QHash<QString, bool> ended;
    const QStringList names =
        QDir(m_path).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString token = tokenOf(name);
        // Files without a token, and this process's own files, are never offered.
        if (token.isEmpty() || token == m_token)
            continue;
        if (!ended.contains(token)) {
            // A lock that did not exist before this probe had no running holder, so its process is
            // taken as ended. The probe lets go again when it leaves scope.
            const platform::NamedLock probe(lockName(token));
            ended.insert(token, !probe.alreadyExisted());
        }
        if (ended.value(token))
            orphaned.append(m_path + QLatin1Char('/') + name);
    }
    return orphaned;
}

void RecoveryFolder::removeEndedLocks(const QStringList& files)
{
    // The set removes duplicate tokens, so each ended process's lock file is removed once, not
    // once per snapshot.
    QSet<QString> tokens;
    for (const QString& file : files)
        tokens.insert(tokenOf(file));
    for (const QString& token : tokens)
        removeLockFile(token);
}

} // namespace documents
