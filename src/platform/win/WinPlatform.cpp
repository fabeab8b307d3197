// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/WinPlatform.h"

#include <shlobj.h>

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

std::wstring legacySettingsFilePath()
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

bool adoptLegacySettings(const std::wstring& path, const std::wstring& legacy) noexcept
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    if (GetFileAttributesW(legacy.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 0)
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    // Fails when another instance has just made the file: theirs is kept.
    CopyFileW(legacy.c_str(), path.c_str(), TRUE);
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring settingsFilePath()
{
    PWSTR folder = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder);
    std::wstring path = SUCCEEDED(result) && folder ? std::wstring(folder) : std::wstring();
    CoTaskMemFree(folder);
    if (path.empty())
        throw std::runtime_error("cannot get the application data folder");
    if (path.back() != L'\\')
        path += L'\\';
    path += L"Noteloom\\Noteloom.ini";
    // A missing or unreadable old file only means starting from the defaults.
    try {
        adoptLegacySettings(path, legacySettingsFilePath());
    } catch (const std::runtime_error&) {
    }
    return path;
}

FileLock::FileLock(const std::wstring& path)
{
    // Shared for reading, writing and deleting, so the lock never keeps anyone
    // from opening the file itself; only the byte-range lock excludes.
    m_handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) // someone else's lock file we may not write
        m_handle = CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    m_locked = LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

FileLock::~FileLock()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    if (m_locked) {
        OVERLAPPED whole{};
        UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(m_handle);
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
