// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace platform::win {

// The program file's full path, as the system reports it for this process.
std::wstring programPath();

// The user's settings file, "Noteloom\\Noteloom.ini" in the roaming application
// data folder (%APPDATA%): a normal user may not write the Windows directory.
// When it does not exist yet but an earlier install left one in the Windows
// directory, that one is copied there first (and left in place).
std::wstring settingsFilePath();

// "Noteloom.ini" in the Windows directory, where earlier installs kept it.
std::wstring legacySettingsFilePath();

// Copies `legacy` to `path` when `path` does not exist and `legacy` does,
// making the folder of `path` (one level) if needed. Never overwrites `path`.
// True when `path` exists afterwards.
bool adoptLegacySettings(const std::wstring& path, const std::wstring& legacy) noexcept;

// An exclusive lock on a whole file (created when missing), held until
// destruction: the lock file of the settings file's writers. Blocks while
// another handle, in this process or another, holds it; the system drops it
// when the holding process dies.
class FileLock
{
public:
    explicit FileLock(const std::wstring& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return m_locked; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_locked = false;
};

// The single-instance lock: a named mutex, created asking for ownership.
class NamedMutex
{
public:
    static constexpr std::wstring_view SingleInstanceName = L"SINGLE.MUTEX";

    explicit NamedMutex(std::wstring_view name = SingleInstanceName);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when another holder had created it already (this one then owns nothing).
    bool alreadyExisted() const { return m_alreadyExisted; }
    // Gives up the handle without releasing: for an instance that found the mutex taken.
    void close();
    // Releases ownership and closes the handle; safe to call more than once.
    void release();

private:
    HANDLE m_handle = nullptr;
    bool m_alreadyExisted = false;
};

} // namespace platform::win
