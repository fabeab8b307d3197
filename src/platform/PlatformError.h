// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>

namespace platform {

// The one exception type platform failures raise; the message is shown to the
// user as it stands (the standard error box adds the final full stop).
class PlatformError : public std::exception
{
public:
    explicit PlatformError(QString message)
        : m_message(std::move(message)), m_what(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace platform
