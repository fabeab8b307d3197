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

// Settles which course this process takes: resets the mailbox, takes the named
// lock "SINGLE.MUTEX", and when it is taken already, hands the first argument to
// the running window. A settings file that cannot be written is reported and the
// start goes on.
class Startup
{
public:
    Startup(platform::Dialogs& dialogs, settings::SettingsFile& settings);
    ~Startup();

    Course settle(const QStringList& arguments);
    // Gives up the lock at the end of the run.
    void releaseLock();

private:
    platform::Dialogs& m_dialogs;
    settings::SettingsFile& m_settings;
    std::unique_ptr<platform::NamedLock> m_lock;
};

// The whole program: the start-up courses, the eight windows, the message loop.
// Returns the process exit code, always 0.
int runNoteloom(int argc, char** argv);

} // namespace app
