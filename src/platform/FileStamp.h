// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// What tells one version of a file from another without reading it: its size,
// its modification time and its inode (an atomic replace gives a new inode even
// when size and time agree). Symbolic links are followed.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at path now; exists is false when there is no such file.
FileStamp fileStamp(const QString& path);

} // namespace platform
