// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace platform::win {

// A save that failed; what() is the system's message for the error.
class SaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces a file the way the atomic writer does elsewhere: the data goes to a
// new hidden file ".<name>.noteloom-<n>" in the same folder, is flushed, and
// then takes the target's place in one rename. The target's attributes, creation
// time and explicit access rules are given to the new file first. Until commit()
// the target is untouched; a writer destroyed before or after a failed commit()
// removes its file.
class FileReplacer
{
public:
    explicit FileReplacer(std::wstring target);
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    void write(const char* data, std::size_t size);
    void commit();

    const std::wstring& temporaryPath() const { return m_temp; }

private:
    std::wstring m_target;
    std::wstring m_temp;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// The system's text for an error code, without the trailing line break.
std::string errorText(DWORD error);

} // namespace platform::win
