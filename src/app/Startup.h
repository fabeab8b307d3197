// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <memory>

namespace platform {
class Dialogs;
class NamedLock;
} // namespace platform

namespace settings {
class SettingsFile;
}

namespace app {

// The four ways a started process can go.
enum class Course
{
    FirstInstance,       // holds the lock until its message loop ends
    HandOff,             // gave its file to the running window and ends
    IndependentInstance, // runs fully, without the lock
    Error,               // the lock is held but no window answers: reported, ends
};

// The files named on the command line (all arguments after the program's name,
// a leading "--" dropped), made absolute in the folder the program started in.
QStringList commandLineFiles(int argc, const char* const* argv);

// Settles which course this process takes: takes the named lock "SINGLE.MUTEX"
// and resets the mailbox, or, when the lock is taken already, hands the first
// argument to the running window once the mailbox is free. A settings file that
// cannot be written is reported and the start goes on.
class Startup
{
public:
    Startup(platform::Dialogs& dialogs, settings::SettingsFile& settings);
    ~Startup();

    Course settle(const QStringList& arguments);
    // How long a hand-off waits for the running window to take a path that is
    // still in the mailbox, without the window taking any.
    void setHandOffPatience(int milliseconds) { m_handOffPatienceMs = milliseconds; }
    // Gives up the lock at the end of the run.
    void releaseLock();

private:
    // Writes path into the mailbox once it is empty; false (reported) when the
    // running window takes nothing within the patience.
    bool handOver(const QString& path);

    platform::Dialogs& m_dialogs;
    settings::SettingsFile& m_settings;
    std::unique_ptr<platform::NamedLock> m_lock;
    int m_handOffPatienceMs = 5000;
};

// The whole program: the start-up courses, the eight windows, the message loop.
// Returns the process exit code, always 0.
int runNoteloom(int argc, char** argv);

} // namespace app
