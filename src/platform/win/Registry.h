// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::win {

// A registry call that the system refused.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The few registry operations the file association needs, in the manner of a
// registry object with one open key at a time below a fixed root.
class Registry
{
public:
    virtual ~Registry() = default;

    // Opens `key` below the open key (below the root when none is open, or when
    // `key` starts with a backslash), creating it when missing and `canCreate` is
    // set. The open key becomes that one. False when it cannot be opened or created.
    virtual bool openKey(std::wstring_view key, bool canCreate) = 0;
    // The string value `name` ("" is the default value) of the open key; "" when
    // there is none. Throws RegistryError when the value is not a string or cannot be read.
    virtual std::wstring readString(std::wstring_view name) = 0;
    // Throws RegistryError when the value cannot be written.
    virtual void writeString(std::wstring_view name, std::wstring_view value) = 0;
    // Back at the root.
    virtual void closeKey() = 0;
};

} // namespace platform::win
