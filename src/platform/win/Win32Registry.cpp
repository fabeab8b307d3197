// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/Win32Registry.h"

#include <limits>
#include <vector>

namespace platform::win {

// The root is borrowed and never closed here; with no key open, currentKey() falls back to it.
Win32Registry::Win32Registry(HKEY root) : m_root(root) {}

Win32Registry::~Win32Registry()
{
    // Only the open key is closed; the root stays with whoever passed it in.
    closeKey();
}

bool Win32Registry::openKey(std::wstring_view key, bool canCreate)
{
    // Paths are relative to the open key, or to the root when none is open; a leading backslash
    // restarts at the root, so "\A\B" opens "A\B" below the root.
    HKEY base = currentKey();
    std::wstring path(key);
    if (!path.empty() && path.front() == L'\\') {
        base = m_root;
        path.erase(0, 1);
    }
    HKEY opened = nullptr;
    const LONG result =
        canCreate ? RegCreateKeyExW(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_READ | KEY_WRITE, nullptr, &opened, nullptr)
                  : RegOpenKeyExW(base, path.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
    if (result != ERROR_SUCCESS)
        return false;
    // The old key is closed only after the new one is open, since it may be the base just used; a
    // failed open leaves the open key as it was.
    closeKey();
    m_current = opened;
    return true;
}

std::wstring Win32Registry::readString(std::wstring_view name)
{
    const std::wstring valueName(name);
    // The value may grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LONG result =
            RegQueryValueExW(currentKey(), valueName.c_str(), nullptr, &type, nullptr, &size);
        if (result == ERROR_FILE_NOT_FOUND)
            return {};
        if (result != ERROR_SUCCESS)
            throw RegistryError("cannot read a registry value");
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw RegistryError("a registry value is not a string");
        // The size is in bytes; one extra wchar_t leaves room for a NUL the stored data may lack,
        // e.g. 10 bytes gives 6 elements, 12 bytes.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        result = RegQueryValueExW(currentKey(), valueName.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        // The value grew since its size was read: ask again, up to 8 times before giving up.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            throw RegistryError("cannot read a registry value");
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw RegistryError("a registry value is not a string");
        // Stored strings need not end with a NUL, or may carry several.
        std::wstring value(buffer.data(), bytes / sizeof(wchar_t));
        // Cut at the first NUL, so 6 bytes "ab\0" give "ab".
        const std::size_t nul = value.find(L'\0');
        if (nul != std::wstring::npos)
            value.resize(nul);
        return value;
    }
    throw RegistryError("a registry value keeps changing");
}

void Win32Registry::writeString(std::wstring_view name, std::wstring_view value)
{
    const std::wstring valueName(name);
    const std::wstring data(value);
    // Counts the terminating NUL, so "abc" is stored as 8 bytes.
    const std::size_t bytes = (data.size() + 1) * sizeof(wchar_t);
    if (bytes > std::numeric_limits<DWORD>::max())
        throw RegistryError("a registry value is too long");
    const LONG result =
        RegSetValueExW(currentKey(), valueName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), static_cast<DWORD>(bytes));
    if (result != ERROR_SUCCESS)
        throw RegistryError("cannot write a registry value");
}

void Win32Registry::closeKey()
{
    // Only a key opened by openKey is closed, so calling this twice does nothing more.
    if (m_current) {
        RegCloseKey(m_current);
        m_current = nullptr;
    }
}

} // namespace platform::win
