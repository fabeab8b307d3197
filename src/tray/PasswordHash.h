// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace settings {
class SettingsFile;
}

namespace tray {

// The MinLock password as kept in the settings file: never the password itself
// nor anything it can be read back from, but a salted, slow PBKDF2-HMAC-SHA256
// hash in one printable value, "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt
// and hash in Base64). Typed text is checked by hashing it the same way.

// The longest password, in UTF-16 code units (what a text box counts).
inline constexpr int MaxPasswordLength = 64;
// Enough to make guessing a stored password slow; each check costs this many
// HMAC rounds.
inline constexpr int DefaultIterations = 310000;

// A fresh random salt for each value.
QString HashPassword(const QString& password, int iterations = DefaultIterations);
QString HashPassword(const QString& password, const QByteArray& salt, int iterations);

// The stored value, read: no password (the value is empty), a readable hash, or
// a value that cannot be read, which no typed text matches.
class StoredPassword
{
public:
    explicit StoredPassword(const QString& value = QString());

    bool isSet() const { return m_set; }
    bool isReadable() const { return !m_set || !m_hash.isEmpty(); }
    // With no password set, only the empty text matches. Letter case counts.
    bool matches(const QString& typed) const;

private:
    bool m_set = false;
    int m_iterations = 0;
    QByteArray m_salt;
    QByteArray m_hash;
};

// [Options] "MinLock Password", read and written straight in the settings file.
struct PasswordSetting
{
    std::function<QString()> read;
    std::function<void(const QString&)> write;
    // The file it lives in, as the user would look for it.
    QString fileName;
};

// [Options] "MinLock Password" in the settings file, for the two MinLock dialogs.
PasswordSetting minLockPasswordSetting(settings::SettingsFile& settings);

// Told when the stored value cannot be read; the dialogs go on without it.
inline const QString UnreadablePasswordMessage =
    QStringLiteral("The MinLock password in the settings file cannot be read");

// What the password dialog says about such a value: no old password can be
// typed for it, and only removing it from the file lets a new one be set.
QString UnreadablePasswordRecovery(const QString& fileName);

} // namespace tray
