// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/WinPlatform.h"

#include <stdexcept>

namespace platform::win {

std::wstring programPath()
{
    // Long paths exceed MAX_PATH; grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw std::runtime_error("cannot get the program's path");
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            throw std::runtime_error("the program's path is too long");
        path.resize(path.size() * 2);
    }
}

std::wstring settingsFilePath()
{
    const UINT size = GetWindowsDirectoryW(nullptr, 0);
    if (size == 0)
        throw std::runtime_error("cannot get the Windows directory");
    std::wstring folder(size, L'\0');
    const UINT length = GetWindowsDirectoryW(folder.data(), size);
    if (length == 0 || length >= size)
        throw std::runtime_error("cannot get the Windows directory");
    folder.resize(length);
    // The root of a drive comes with its backslash, any other folder without.
    if (folder.back() != L'\\')
        folder += L'\\';
    // The program's name, spelt out here because this code stands apart from Qt
    // and from app/, where SettingsFile::BaseName gives the same bare name.
    return folder + L"Noteloom.ini";
}

NamedMutex::NamedMutex(std::wstring_view name)
{
    const std::wstring mutexName(name);
    m_handle = CreateMutexW(nullptr, TRUE, mutexName.c_str());
    // A failed creation counts as "none running": lock failures are ignored.
    m_alreadyExisted = m_handle && GetLastError() == ERROR_ALREADY_EXISTS;
}

NamedMutex::~NamedMutex()
{
    if (m_alreadyExisted)
        close();
    else
        release();
}

void NamedMutex::close()
{
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

void NamedMutex::release()
{
    if (m_handle) {
        if (!m_alreadyExisted)
            ReleaseMutex(m_handle);
        close();
    }
}

} // namespace platform::win
