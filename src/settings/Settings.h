// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace settings {

// Every section, key and default of "Noteloom.ini", in one table.

template <typename T> struct Key
{
    QStringView section;
    QStringView name;
    T defaultValue;
};
using StringKey = Key<QStringView>;
using IntKey = Key<int>;
using BoolKey = Key<bool>;

// The hand-off mailbox: the path a second start wants opened, "" when none is pending.
inline constexpr StringKey FileToOpen{u"File To Open", u"File", u""};
inline constexpr StringKey CurrentDirectory{u"Directories", u"Current", u"C:Windows"};
// File1 to File10; any key with a non-empty value counts when reading.
inline constexpr QStringView FileHistorySection = u"FileHistory";
inline constexpr int FileHistoryKeys = 10;
inline constexpr IntKey FontColor{u"Colors", u"Font", 0};
inline constexpr IntKey BackgroundColor{u"Colors", u"Background", -2147483643};
inline constexpr BoolKey IsMaximized{u"Window State", u"IsMaximized", false};
inline constexpr IntKey WindowLeft{u"Window State", u"Left", 200};
inline constexpr IntKey WindowTop{u"Window State", u"Top", 120};
inline constexpr IntKey WindowWidth{u"Window State", u"Width", 670};
inline constexpr IntKey WindowHeight{u"Window State", u"Height", 500};
inline constexpr StringKey FontName{u"Font", u"Name", u"Courier New"};
inline constexpr IntKey FontSize{u"Font", u"Size", 10};
inline constexpr IntKey FontBold{u"Font", u"Bold", 0};
inline constexpr IntKey FontItalic{u"Font", u"Italic", 0};
inline constexpr BoolKey WordWrap{u"Options", u"WordWrap", true};
inline constexpr BoolKey ToolbarShown{u"Options", u"Toolbar", true};
// The salted hash of the MinLock password; "" when none is set.
inline constexpr StringKey MinLockPassword{u"Options", u"MinLock Password", u""};

// "Noteloom.ini". Nothing is cached: every read sees the latest write of any
// process, and every write reaches the file at once (PlatformError
// "Unable to write to %s" when it cannot). A string comes back exactly as it
// was written, also one with blanks or quotes at its ends.
class SettingsFile
{
public:
    static constexpr QStringView BaseName = u"Noteloom.ini";

    // The file in the per-user configuration folder ($XDG_CONFIG_HOME, default
    // ~/.config; on Windows %APPDATA%\Noteloom).
    static QString defaultPath();

    explicit SettingsFile(const QString& path = defaultPath());

    const QString& fileName() const { return m_ini.fileName(); }

    QString read(const StringKey& key) const;
    int read(const IntKey& key) const;
    bool read(const BoolKey& key) const;

    void write(const StringKey& key, const QString& value);
    void write(const IntKey& key, int value);
    void write(const BoolKey& key, bool value);

    // A key that the table names by section only (File1 to File10).
    void writeString(QStringView section, const QString& name, const QString& value);

    // Every key of a section as "key=value", in file order.
    QStringList readSectionValues(QStringView section) const;

private:
    platform::IniFile m_ini;
};

} // namespace settings
