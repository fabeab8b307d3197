// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/ReplaceFile.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace platform::win {

namespace {

[[noreturn]] void failWith(DWORD error)
{
    throw SaveError(errorText(error));
}

// The target's own access rules (its DACL), when it has explicit ones; a file
// that only inherits its folder's gets the same from the folder anyway.
void copyAccessRules(const std::wstring& from, const std::wstring& to)
{
    DWORD needed = 0;
    GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0)
        return;
    std::vector<unsigned char> descriptor(needed);
    if (!GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                          &needed))
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor.data(), &control, &revision) ||
        (control & SE_DACL_PROTECTED) == 0)
        return;
    SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
}

} // namespace

std::string errorText(DWORD error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        length && text ? std::string(text, length) : "Error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

FileReplacer::FileReplacer(std::wstring target) : m_target(std::move(target))
{
    const std::size_t slash = m_target.find_last_of(L"\\/");
    const std::wstring folder =
        slash == std::wstring::npos ? std::wstring() : m_target.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? m_target : m_target.substr(slash + 1);
    // A new name each time; CREATE_NEW never opens someone else's file.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long tag = GetTickCount64() * 131 + GetCurrentProcessId() + attempt;
        m_temp = folder + L"." + name + L".noteloom-" + std::to_wstring(tag % 1000000);
        m_handle = CreateFileW(m_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE)
            return;
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    const DWORD error = GetLastError();
    m_temp.clear();
    failWith(error);
}

FileReplacer::~FileReplacer()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    if (!m_temp.empty())
        DeleteFileW(m_temp.c_str());
}

void FileReplacer::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
        DWORD written = 0;
        if (!WriteFile(m_handle, data, chunk, &written, nullptr))
            failWith(GetLastError());
        if (written == 0)
            failWith(ERROR_WRITE_FAULT);
        data += written;
        size -= written;
    }
}

void FileReplacer::commit()
{
    // What the target carries besides its bytes goes onto the new file first:
    // its attributes, creation time and access rules (best effort: a file
    // system without them still gets the save).
    WIN32_FILE_ATTRIBUTE_DATA old{};
    const bool targetExists =
        GetFileAttributesExW(m_target.c_str(), GetFileExInfoStandard, &old) != 0;
    if (targetExists)
        SetFileTime(m_handle, &old.ftCreationTime, nullptr, nullptr);
    if (!FlushFileBuffers(m_handle))
        failWith(GetLastError());
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (targetExists)
        copyAccessRules(m_target, m_temp);
    constexpr DWORD Settable = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = targetExists ? old.dwFileAttributes & Settable : 0;
    SetFileAttributesW(m_temp.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    // One rename, written through. ReplaceFileW would keep the same things, but
    // where it fails halfway it may leave a file of its own beside the target.
    if (!MoveFileExW(m_temp.c_str(), m_target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        failWith(error);
    }
    m_temp.clear();
}

} // namespace platform::win
