// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/TxtAssociation.h"

#include "platform/win/Win32Registry.h"
#include "platform/win/WinPlatform.h"

namespace platform::win {

std::wstring openCommand(const std::wstring& programPath)
{
    // Quoted: an unquoted path with blanks lets the shell run a different program
    // ("C:\Program.exe" for "C:\Program Files\...").
    return L"\"" + programPath + L"\" \"%1\"";
}

bool registerTxtAssociation(Registry& registry, const std::wstring& programPath) noexcept
{
    try {
        if (!registry.openKey(ProgId, true) || !registry.openKey(L"DefaultIcon", true))
            return false;
        registry.writeString(L"", programPath + L",0");
        registry.closeKey();

        if (!registry.openKey(L".txt", true))
            return false;
        if (registry.readString(L"") != ProgId) {
            registry.writeString(L"", std::wstring(ProgId));
            registry.closeKey();
            // Each key below is opened relative to the one before it.
            if (!registry.openKey(ProgId, true))
                return false;
            registry.writeString(L"", L"Text Document");
            if (!registry.openKey(L"shell", true))
                return false;
            registry.writeString(L"", L"open");
            if (!registry.openKey(L"open", true))
                return false;
            registry.writeString(L"", L"&Open");
            if (!registry.openKey(L"command", true))
                return false;
            registry.writeString(L"", openCommand(programPath));
            registry.closeKey();
        } else {
            registry.closeKey();
            // The command follows the program when it has moved, as the icon does;
            // otherwise opening a text file would start a program that is not there.
            if (!registry.openKey(L"\\" + std::wstring(ProgId) + L"\\shell\\open\\command", true))
                return false;
            registry.writeString(L"", openCommand(programPath));
            registry.closeKey();
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool registerTxtAssociation() noexcept
{
    HKEY classes = nullptr;
    const std::wstring classesKey(UserClassesKey);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, classesKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &classes, nullptr) != ERROR_SUCCESS)
        return false;
    bool done = false;
    try {
        Win32Registry registry(classes);
        done = registerTxtAssociation(registry, programPath());
    } catch (...) {
        done = false;
    }
    RegCloseKey(classes);
    return done;
}

} // namespace platform::win
