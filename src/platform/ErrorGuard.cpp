// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrorGuard.h"

#include "platform/PlatformError.h"

#include <exception>
#include <new>

namespace platform {

namespace {

// A function-local static, built on first use; it stays empty until setApplicationTitle runs.
QString& title()
{
    static QString value;
    return value;
}

} // namespace

QString applicationTitle()
{
    return title();
}

void setApplicationTitle(const QString& value)
{
    title() = value;
}

QString standardErrorText(const QString& message)
{
    // Compared by character code: a message ending in a letter, a digit or '?' gets a full stop,
    // one ending in '.', '!', ')' or a space keeps its end, and an empty one stays empty. "Disk
    // full" becomes "Disk full.".
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showStandardError(Dialogs& dialogs, QWidget* parent, const QString& message)
{
    dialogs.messageBox(parent, standardErrorText(message), applicationTitle(), Dialogs::Buttons::Ok,
                       Dialogs::Icon::Error);
}

namespace detail {

bool reportCurrentException(Dialogs& dialogs, QWidget* parent)
{
    try {
        // Rethrows the exception being handled so the handlers below can sort it by type; this
        // only works inside a catch block, as in guarded. An exception of any other type
        // propagates out of here.
        throw;
    } catch (const PlatformError& error) {
        showStandardError(dialogs, parent, error.message());
    } catch (const std::bad_alloc&) {
        // A file too big for memory must not take the open documents with it.
        showStandardError(dialogs, parent, QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        showStandardError(dialogs, parent, QString::fromLocal8Bit(error.what()));
    }
    // Reached after each handled type, so guarded returns false for every reported error.
    return false;
}

} // namespace detail

} // namespace platform
