// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileStamp.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace platform {

FileStamp fileStamp(const QString& path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    // An empty path or any stat failure returns the default stamp, with exists false.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
#else
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    // Here only millisecond precision, scaled to nanoseconds; device and inode stay 0, so only
    // existence, size and time tell versions apart.
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

} // namespace platform
