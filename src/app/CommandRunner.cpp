// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandRunner.h"

#include "platform/ErrorGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace app {

CommandRunner::CommandRunner(platform::Dialogs& dialogs, QWidget* window)
    : QObject(window), m_dialogs(dialogs), m_window(window)
{
    // A dialog that closes unblocks the window: what waited for it may go.
    m_window->installEventFilter(this);
}

void CommandRunner::run(const std::function<void()>& command)
{
    ++m_depth;
    platform::guarded(m_dialogs, m_window, command);
    --m_depth;
    if (m_depth == 0 && !m_waiting.empty())
        wakeSoon();
}

bool CommandRunner::isQuiet(Needs needs) const
{
    return !m_stopped && m_depth == 0 && !QApplication::activeModalWidget() &&
           (needs == Needs::Nothing || !m_locked);
}

void CommandRunner::post(const QString& key, std::function<void()> job, Needs needs)
{
    if (m_stopped)
        return;
    const auto same = [&key](const Job& waiting) { return waiting.key == key; };
    if (std::none_of(m_waiting.begin(), m_waiting.end(), same))
        m_waiting.push_back(Job{key, std::move(job), needs});
    runWaiting();
}

void CommandRunner::setLocked(bool locked)
{
    m_locked = locked;
    if (!locked && !m_waiting.empty())
        wakeSoon();
}

void CommandRunner::stop()
{
    m_stopped = true;
    m_waiting.clear();
}

bool CommandRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowUnblocked && !m_waiting.empty())
        wakeSoon();
    return QObject::eventFilter(watched, event);
}

void CommandRunner::wakeSoon()
{
    // After the event that woke the queue is done with: a command's end is
    // still inside the command's own call stack.
    if (m_wakeQueued)
        return;
    m_wakeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakeQueued = false;
            runWaiting();
        },
        Qt::QueuedConnection);
}

void CommandRunner::runWaiting()
{
    // A job may post others, or run a dialog in which more are posted: each
    // pass takes the first that may run now.
    for (;;) {
        const auto next = std::find_if(m_waiting.begin(), m_waiting.end(),
                                       [this](const Job& job) { return isQuiet(job.needs); });
        if (next == m_waiting.end())
            return;
        const std::function<void()> job = std::move(next->run);
        m_waiting.erase(next);
        run(job);
    }
}

} // namespace app
