// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/win/Registry.h"

#include <windows.h>

namespace platform::win {

// Registry over the Win32 API, below `root` (not closed by this object).
class Win32Registry final : public Registry
{
public:
    explicit Win32Registry(HKEY root);
    ~Win32Registry() override;
    Win32Registry(const Win32Registry&) = delete;
    Win32Registry& operator=(const Win32Registry&) = delete;

    bool openKey(std::wstring_view key, bool canCreate) override;
    std::wstring readString(std::wstring_view name) override;
    void writeString(std::wstring_view name, std::wstring_view value) override;
    void closeKey() override;

private:
    HKEY currentKey() const { return m_current ? m_current : m_root; }

    HKEY m_root;
    HKEY m_current = nullptr;
};

} // namespace platform::win
