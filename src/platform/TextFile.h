// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace platform {

// Reads and decodes the file at path as decodeText does, keeping every byte, so a
// save with the returned format writes the same bytes back. Throws PlatformError
// with a message fit for the user when the file cannot be read (missing, a folder,
// not a regular file, no access, a read error, larger than the memory, or the
// memory running out on the way).
//
// The file is read in pieces of about a megabyte, so the reader itself holds a few
// megabytes whatever the file size; sink is driven as decodeText drives it (a late
// invalid UTF-8 sequence means a clear() and a second reading as Windows-1252).
// After a throw the sink may hold part of the text: discard it.
TextFormat readTextFile(const QString& path, Utf8Sink& sink);

// The same in the encoding the user names (see decodeTextAs): throws when the
// file does not give every byte back in it.
TextFormat readTextFileAs(const QString& path, Utf8Sink& sink, const TextFormat& as);

// True when the file at path can be read and its first bytes are prefix.
bool fileStartsWith(const QString& path, QByteArrayView prefix);

// The whole file as it is, with readTextFile's checks and messages.
QByteArray readFileBytes(const QString& path);

// Convenience for small files and tests.
QByteArray readTextFileToUtf8(const QString& path, TextFormat* format = nullptr);

// What a save does when the file's encoding cannot hold the text.
enum class Conversion
{
    Refuse, // write nothing and return false
    ToUtf8  // write UTF-8 (without a BOM) and say so in format
};

// What a file that is not only the text holds around it (a recovery snapshot):
// bytes before it, bytes after it made from the number of text bytes written
// (its BOM included), and who may read the file when the write creates it.
struct TextFrame
{
    QByteArray header;
    std::function<QByteArray(qint64 textBytes)> trailer;
    AtomicFileWriter::NewFile newFile = AtomicFileWriter::NewFile::Shared;
};

// Encodes and writes atomically in one step (what saving a document does), without
// a second full copy of the text: UTF-8 is written as it stands, other encodings
// piece by piece. format is changed (to UTF-8) only when the save succeeds.
// Returns false only when conversion is Refuse and the encoding cannot hold the
// text: the file is then untouched. Errors are AtomicFileWriter's.
bool writeTextFile(const QString& path, QByteArrayView utf8, TextFormat& format,
                   Conversion conversion = Conversion::ToUtf8, const TextFrame& frame = {});

} // namespace platform
