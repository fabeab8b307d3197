// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Dialogs.h"

#include <QString>

#include <utility>

class QWidget;

namespace platform {

// The application title, caption of the standard error box. Kept apart from
// Qt's display name, which Qt would append to every window's title.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The standard error box's text: the message with a full stop appended when its
// last character sorts after ".".
QString standardErrorText(const QString& message);

void showStandardError(Dialogs& dialogs, QWidget* parent, const QString& message);

// Runs one command, start-up step or message handler. An error it raises is
// shown in the standard error box and the program goes on; returns false then.
template <typename F> bool guarded(Dialogs& dialogs, QWidget* parent, F&& step);

namespace detail {
bool reportCurrentException(Dialogs& dialogs, QWidget* parent);
}

template <typename F> bool guarded(Dialogs& dialogs, QWidget* parent, F&& step)
{
    try {
        std::forward<F>(step)();
        return true;
    } catch (...) {
        return detail::reportCurrentException(dialogs, parent);
    }
}

} // namespace platform
