// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/RecoverySnapshot.h"

#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace documents {

namespace {

// First line of every snapshot. The parser rejects anything that does not start with it.
const QByteArray Magic = QByteArrayLiteral("NOTELOOM RECOVERY 1\n");
// The trailer starts with a newline, so it always begins a line of its own after the text.
const QByteArray TrailerTag = QByteArrayLiteral("\nEND ");

QString stampText(const platform::FileStamp& s)
{
    // Five space-separated fields, with exists written as 0 or 1. parseStamp reads them back in
    // the same order.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(int(s.exists))
        .arg(s.size)
        .arg(s.modifiedNs)
        .arg(s.device)
        .arg(s.inode);
}

bool parseStamp(QByteArrayView text, platform::FileStamp& stamp)
{
    // Exactly five fields, each of which must parse as a number. Any failure rejects the stamp,
    // though the fields read before it are already stored.
    const QList<QByteArray> parts = text.toByteArray().split(' ');
    if (parts.size() != 5)
        return false;
    bool ok[5] = {};
    stamp.exists = parts[0].toInt(&ok[0]) != 0;
    stamp.size = parts[1].toLongLong(&ok[1]);
    stamp.modifiedNs = parts[2].toLongLong(&ok[2]);
    stamp.device = parts[3].toULongLong(&ok[3]);
    stamp.inode = parts[4].toULongLong(&ok[4]);
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
}

} // namespace

QByteArray recoveryHeader(const RecoveryHeader& snapshot)
{
    QByteArray header = Magic;
    // The path is percent-encoded, so a space or line break in it cannot split or end the line: "a
    // b" is written as "a%20b".
    header += "path " + snapshot.path.toUtf8().toPercentEncoding() + '\n';
    header += "untitled " + QByteArray::number(snapshot.untitled) + '\n';
    header += "order " + QByteArray::number(snapshot.order) + '\n';
    header += "caret " + QByteArray::number(snapshot.caret) + '\n';
    // The time is written in UTC with milliseconds. The parser needs it to read back as a valid
    // ISO date.
    header += "written " + snapshot.written.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    header += "stamp " + stampText(snapshot.stamp).toLatin1() + '\n';
    // The blank line ends the header. The parser finds it as the first "\n\n".
    header += '\n';
    return header;
}

QByteArray recoveryTrailer(qint64 textBytes)
{
    // For 1234 text bytes this gives "\nEND 1234\n". The parser checks the number against where
    // the trailer actually starts.
    return TrailerTag + QByteArray::number(textBytes) + '\n';
}

void writeRecoverySnapshot(const QString& file, const RecoveryHeader& header, QByteArrayView utf8,
                           const platform::TextFormat& format)
{
    // Works on a copy, so the caller's format stays as it was given.
    platform::TextFormat as = format;
    platform::writeTextFile(
        file, utf8, as, platform::Conversion::ToUtf8,
        {recoveryHeader(header), recoveryTrailer, platform::AtomicFileWriter::NewFile::Private});
}

std::optional<RecoverySnapshot> parseRecoverySnapshot(QByteArray bytes, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (!bytes.startsWith(Magic))
        return fail(QStringLiteral("not a snapshot"));
    // The search starts at the magic's own closing newline, so the blank line is found even right
    // after it.
    const qsizetype headerEnd = bytes.indexOf("\n\n", Magic.size() - 1);
    // The last "\nEND " is taken, so the same bytes appearing inside the text do not matter.
    const qsizetype trailer = bytes.lastIndexOf(TrailerTag);
    // A file cut off anywhere, before the blank line, inside the text or in the trailer, fails
    // here or at the length check below.
    if (headerEnd < 0 || trailer < headerEnd + 1 || !bytes.endsWith('\n'))
        return fail(QStringLiteral("incomplete"));
    const qsizetype textStart = headerEnd + 2;
    bool ok = false;
    // chopped(1) drops the final newline before the count is read. For the text "hi", the text
    // starts at t and the trailer at t + 2, so "END 2" passes.
    const qint64 length = bytes.mid(trailer + TrailerTag.size()).chopped(1).toLongLong(&ok);
    if (!ok || textStart + length != trailer)
        return fail(QStringLiteral("incomplete"));

    RecoverySnapshot snapshot;
    QHash<QByteArray, QByteArray> fields;
    // The lines between the magic and the blank line. A line without a space becomes a key with an
    // empty value, and a repeated key keeps its last value.
    const QList<QByteArray> lines = bytes.mid(Magic.size(), headerEnd - Magic.size()).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            fields.insert(line.left(space), line.mid(space + 1));
        else if (!line.isEmpty())
            fields.insert(line, QByteArray());
    }
    // All six keys must be present. Extra keys are ignored.
    const QByteArrayList required = {"path", "untitled", "order", "caret", "written", "stamp"};
    for (const QByteArray& key : required)
        if (!fields.contains(key))
            return fail(QStringLiteral("no %1").arg(QLatin1StringView(key)));
    bool numbers[3] = {};
    snapshot.path = QString::fromUtf8(QByteArray::fromPercentEncoding(fields.value("path")));
    snapshot.untitled = fields.value("untitled").toInt(&numbers[0]);
    snapshot.order = fields.value("order").toInt(&numbers[1]);
    snapshot.caret = fields.value("caret").toLongLong(&numbers[2]);
    snapshot.written =
        QDateTime::fromString(QString::fromLatin1(fields.value("written")), Qt::ISODateWithMs);
    // Every number must parse, the time must be valid and the stamp must have its five numbers.
    // Otherwise the snapshot is rejected as a whole.
    if (!std::all_of(std::begin(numbers), std::end(numbers), [](bool b) { return b; }) ||
        !snapshot.written.isValid() || !parseStamp(fields.value("stamp"), snapshot.stamp))
        return fail(QStringLiteral("damaged header"));
    // The text in place: no second copy of a big document.
    bytes.truncate(trailer);
    // After the truncate and the remove, only the bytes from textStart up to the trailer remain.
    bytes.remove(0, textStart);
    snapshot.text = std::move(bytes);
    return snapshot;
}

std::optional<RecoverySnapshot> readRecoverySnapshot(const QString& file, QString* reason)
{
    // The platform's reader refuses what is too big to hold, with a reason,
    // instead of running out of memory on a damaged or foreign file.
    QByteArray bytes;
    try {
        // A read error becomes an empty result, with the error's message as the reason, so a
        // caller checks one outcome whether the read or the parse failed.
        bytes = platform::readFileBytes(file);
    } catch (const platform::PlatformError& error) {
        if (reason)
            *reason = error.message();
        return std::nullopt;
    }
    return parseRecoverySnapshot(std::move(bytes), reason);
}

} // namespace documents
