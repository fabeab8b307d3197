// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace platform::win {

// The program file's full path, as the system reports it for this process.
std::wstring programPath();

// "Noteloom.ini" in the Windows directory, which every instance shares.
std::wstring settingsFilePath();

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
