// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace documents {

// What a snapshot file says about its document, ahead of the text. It carries no
// text of the document.
struct RecoveryHeader
{
    QString path;     // the file it is saved to; "" for a document never saved
    int untitled = 0; // its "Untitled<n>" number when it has no path
    int order = 0;    // its tab's place, so a restore keeps the tabs' order
    qsizetype caret = 0;
    QDateTime written;
    // The file as the document loaded or last saved it.
    platform::FileStamp stamp;
};

// One document's unsaved state as a snapshot file holds it.
struct RecoverySnapshot : RecoveryHeader
{
    // The text encoded as a save would write it (the document's own
    // encoding, BOM included).
    QByteArray text;
};

// The snapshot file: the header, the text, and a trailer that proves the text
// is whole. These two pieces are public for the copies a write in place keeps
// (SafetyCopies), which the platform's writer frames with them.
QByteArray recoveryHeader(const RecoveryHeader& header);
QByteArray recoveryTrailer(qint64 textBytes);

// The one writer: the header, the UTF-8 text encoded as a save in format would
// write it (as UTF-8 when that encoding cannot hold it), and the trailer, written
// atomically and readable by the owner only. Throws PlatformError.
void writeRecoverySnapshot(const QString& file, const RecoveryHeader& header, QByteArrayView utf8,
                           const platform::TextFormat& format);

// The one reader: a snapshot file's contents; an empty optional and a reason
// when they are not a whole snapshot.
std::optional<RecoverySnapshot> parseRecoverySnapshot(QByteArray bytes, QString* reason);
// The same for a file, which may also fail to be read.
std::optional<RecoverySnapshot> readRecoverySnapshot(const QString& file, QString* reason);

} // namespace documents
