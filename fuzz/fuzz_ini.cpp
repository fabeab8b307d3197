// SPDX-License-Identifier: GPL-3.0-or-later
// The settings-file parser on any bytes. The first line names a section, a key
// and a value (separated by tabs); the rest is the file. Reading must not crash,
// and a value that was written must read back as it was.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArrayView head = newline < 0 ? input : input.first(newline);
    const QByteArrayView file = newline < 0 ? QByteArrayView() : input.sliced(newline + 1);
    const QList<QByteArray> parts = head.toByteArray().split('\t');
    const QString section = QString::fromUtf8(parts.value(0));
    const QString key = QString::fromUtf8(parts.value(1));
    const QString value = QString::fromUtf8(parts.value(2));

    (void)platform::ini::readValue(file, section, key);
    (void)platform::ini::readSectionValues(file, section);
    const std::optional<QByteArray> written =
        platform::ini::withValueSet(file, section, key, value);
    if (!written)
        return 0;
    // Reads trim blanks, drop one pair of enclosing quotes and cut long values.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    if (value.isEmpty() || blank(value.front()) || blank(value.back()) || quoted ||
        value.size() > platform::IniFile::MaxValueLength)
        return 0;
    const std::optional<QString> back = platform::ini::readValue(*written, section, key);
    if (!back || *back != value)
        std::abort();
    return 0;
}
