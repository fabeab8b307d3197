// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A settings file with the semantics of the Windows private-profile functions:
// section and key names match without case, values are stored raw, a read gives
// at most 2047 characters, integers are decimal or "$"/"0x" hexadecimal and
// booleans are integers. Nothing is cached: every read parses the file as it is
// on disk now, and every write reaches the disk at once, under an advisory lock
// and through AtomicFileWriter (atomic replace, or in place with a safety copy), so
// several processes writing at once never lose each other's keys and a crash never
// leaves half a file. A new file is readable by
// its owner only; an existing one keeps its mode. Lines the program does not
// write stay byte for byte. A refused write throws PlatformError("Unable to write to <file>").
class IniFile
{
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    void writeString(const QString& section, const QString& key, const QString& value);

    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    void writeInteger(const QString& section, const QString& key, int value);

    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    void writeBool(const QString& section, const QString& key, bool value);

    // Every key of the section as "key=value", in file order (first occurrence of a key wins).
    QStringList readSectionValues(const QString& section) const;

    static constexpr int MaxValueLength = 2047;

private:
    QString m_fileName;
};

// The same reading and writing on the bytes of a settings file, without the file.
namespace ini {
// The value of key in section, as readString returns it; nothing when it is not there.
std::optional<QString> readValue(QByteArrayView data, const QString& section, const QString& key);
QStringList readSectionValues(QByteArrayView data, const QString& section);
// The file's bytes with key set to value; nothing when the format cannot hold
// the names or the value (a line break, "=" or "]" where it would change the meaning).
std::optional<QByteArray> withValueSet(QByteArrayView data, const QString& section,
                                       const QString& key, const QString& value);
} // namespace ini

} // namespace platform
