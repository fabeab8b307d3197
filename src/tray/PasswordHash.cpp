// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/PasswordHash.h"

#include "settings/Settings.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace tray {

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// A hand-edited count beyond this would freeze the program for minutes.
constexpr int MaxIterations = 10000000;

// Runs PBKDF2 with HMAC-SHA256 over the password's UTF-8 bytes, so letter case and every character
// change the result; the output is always HashBytes long.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, HashBytes);
}

// Any Base64 decoding error gives an empty array, and the callers treat empty as a value that
// cannot be read.
QByteArray fromBase64(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// Takes as long whatever the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // A length mismatch returns at once; only arrays of equal length are compared in constant
    // time.
    if (a.size() != b.size())
        return false;
    // Each byte pair's XOR is ORed in, so one differing bit anywhere leaves this nonzero, and the
    // loop never stops early.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QString HashPassword(const QString& password, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // The 16-byte salt is filled as 16 / 4 = 4 quint32 words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          SaltBytes / int(sizeof(quint32)));
    return HashPassword(password, salt, iterations);
}

QString HashPassword(const QString& password, const QByteArray& salt, int iterations)
{
    // With 310000 iterations this gives "pbkdf2-sha256$310000$" followed by 24 Base64 characters
    // of salt, a '$', and 44 Base64 characters of hash.
    return Scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

// m_set depends only on the value being non-empty, so a non-empty value that fails any check below
// still counts as set but keeps m_hash empty, which makes isReadable false.
StoredPassword::StoredPassword(const QString& value) : m_set(!value.isEmpty())
{
    const QStringList parts = value.split(QLatin1Char('$'));
    // For example, a value with three or five fields, or with a different first field, is left
    // unreadable.
    if (parts.size() != 4 || parts.at(0) != Scheme)
        return;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok, 10);
    const QByteArray salt = fromBase64(parts.at(2));
    const QByteArray hash = fromBase64(parts.at(3));
    // The iteration count must lie between 1 and MaxIterations, the salt must decode to at least
    // one byte, and the hash must decode to exactly 32 bytes.
    if (!ok || iterations < 1 || iterations > MaxIterations || salt.isEmpty() ||
        hash.size() != HashBytes)
        return;
    m_iterations = iterations;
    m_salt = salt;
    m_hash = hash;
}

bool StoredPassword::matches(const QString& typed) const
{
    if (!m_set)
        return typed.isEmpty();
    // A value that is set but cannot be read matches no text, not even the empty text.
    if (m_hash.isEmpty())
        return false;
    return sameBytes(derive(typed, m_salt, m_iterations), m_hash);
}

PasswordSetting minLockPasswordSetting(settings::SettingsFile& settings)
{
    // Both lambdas capture settings by reference, so the returned PasswordSetting must not outlive
    // that SettingsFile.
    return {[&settings] { return settings.read(settings::MinLockPassword); },
            [&settings](const QString& value) { settings.write(settings::MinLockPassword, value); },
            settings.fileName()};
}

QString UnreadablePasswordRecovery(const QString& fileName)
{
    const QString file =
        fileName.isEmpty() ? settings::SettingsFile::BaseName.toString() : fileName;
    return UnreadablePasswordMessage +
           QStringLiteral(", so no old password can be checked against it.  To set a new "
                          "password, delete the line that starts with \"MinLock Password=\" "
                          "in the [Options] section of %1, then open this dialog again.")
               .arg(file);
}

} // namespace tray
