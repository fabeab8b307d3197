// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace platform {
class Dialogs;
}

namespace app {

// Runs the main window's commands inside the error guard, and answers "may the
// program act on its own now?": jobs that come from outside a command (a file
// handed over by a second start, the check for files changed on disk) wait in
// a queue until no command, dialog or lock is in their way. The documents a
// command works on never change under it.
class CommandRunner : public QObject
{
    Q_OBJECT
public:
    // What a waiting job needs besides no running command and no dialog.
    enum class Needs
    {
        Nothing,  // runs even while the window is locked
        Unlocked, // waits for the lock to be lifted too
    };

    // Errors show in boxes over window, whose unblocking also wakes the queue.
    CommandRunner(platform::Dialogs& dialogs, QWidget* window);

    // Runs command inside the error guard; queued jobs wait until it ends.
    void run(const std::function<void()>& command);
    // Whether a job with needs may run now.
    bool isQuiet(Needs needs = Needs::Unlocked) const;
    // Runs job as a command once the program is quiet, at once when it is. A
    // job posted again under the same key while it waits is kept once.
    void post(const QString& key, std::function<void()> job, Needs needs = Needs::Unlocked);
    // The lock feeds the quiet test: jobs needing the window unlocked wait.
    void setLocked(bool locked);
    // Exit has destroyed the documents: nothing runs any more.
    void stop();
    bool stopped() const { return m_stopped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Job
    {
        QString key;
        std::function<void()> run;
        Needs needs;
    };
    // Runs the waiting jobs that may run now, in the order they came.
    void runWaiting();
    void wakeSoon();

    platform::Dialogs& m_dialogs;
    QWidget* m_window;
    // The commands running now, nested in dialogs.
    int m_depth = 0;
    bool m_locked = false;
    bool m_stopped = false;
    bool m_wakeQueued = false;
    std::vector<Job> m_waiting;
};

} // namespace app
