// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "platform/win/WinPlatform.h"
#endif

namespace settings {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Values are read back trimmed of blanks and without one pair of enclosing
// quotes, so a path such as "notes.txt " would come back as another file. Such
// a value goes into quotes, which the read takes off again; every other value
// is written as it is, so the file looks as it always did.
QString storedForm(const QString& value)
{
    if (value.isEmpty())
        return value;
    const bool blankAtEnd = isBlank(value.front()) || isBlank(value.back());
    const bool quoted =
        value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (!blankAtEnd && !quoted)
        return value;
    return u'"' + value + u'"';
}

} // namespace

QString SettingsFile::defaultPath()
{
#ifdef Q_OS_WIN
    // %APPDATA%\Noteloom, taking over a file an earlier install left in the
    // Windows directory (the same bare name).
    return QString::fromStdWString(platform::win::settingsFilePath());
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QLatin1Char('/') + BaseName.toString();
#endif
}

SettingsFile::SettingsFile(const QString& path) : m_ini(path)
{
    // A folder that cannot be made shows up as the first write's error.
    QDir().mkpath(QFileInfo(path).absolutePath());
}

QString SettingsFile::read(const StringKey& key) const
{
    return m_ini.readString(key.section.toString(), key.name.toString(),
                            key.defaultValue.toString());
}

int SettingsFile::read(const IntKey& key) const
{
    return m_ini.readInteger(key.section.toString(), key.name.toString(), key.defaultValue);
}

bool SettingsFile::read(const BoolKey& key) const
{
    return m_ini.readBool(key.section.toString(), key.name.toString(), key.defaultValue);
}

void SettingsFile::write(const StringKey& key, const QString& value)
{
    writeString(key.section, key.name.toString(), value);
}

void SettingsFile::writeString(QStringView section, const QString& name, const QString& value)
{
    m_ini.writeString(section.toString(), name, storedForm(value));
}

void SettingsFile::write(const IntKey& key, int value)
{
    m_ini.writeInteger(key.section.toString(), key.name.toString(), value);
}

void SettingsFile::write(const BoolKey& key, bool value)
{
    m_ini.writeBool(key.section.toString(), key.name.toString(), value);
}

QStringList SettingsFile::readSectionValues(QStringView section) const
{
    return m_ini.readSectionValues(section.toString());
}

} // namespace settings
