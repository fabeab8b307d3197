// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace testsupport {

// Runs once per process, before QApplication exists. The root is a function-level static, so a
// second call reuses the same folder and only sets the variables again.
void isolateUserFolders()
{
    // Lives until the process ends; QTemporaryDir removes it then.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/noteloom-test-XXXXXX"));
    // Without a root folder the variables would have nowhere to point, so the process stops before
    // any test can write to the real user folders.
    if (!root.isValid())
        std::abort();
    const auto make = [](const char* var, const QString& path) {
        QDir().mkpath(path);
        // Owner-only access (0700) is what the XDG base directory rules require of
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        qputenv(var, QFile::encodeName(path));
    };
    make("XDG_CONFIG_HOME", root.path() + QStringLiteral("/config"));
    make("XDG_RUNTIME_DIR", root.path() + QStringLiteral("/runtime"));
    make("XDG_DATA_HOME", root.path() + QStringLiteral("/data"));
    make("XDG_STATE_HOME", root.path() + QStringLiteral("/state"));
    // Paths built from the home folder also land inside the temporary root.
    qputenv("HOME", QFile::encodeName(root.path()));
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write fails the run just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

} // namespace testsupport
