// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/win/Registry.h"

#include <string>

namespace platform::win {

// The program's class of text files; the one product name in this Qt-free code
// besides the settings file's.
inline constexpr std::wstring_view ProgId = L"NoteloomFile";

// What the shell runs to open a text file: the program path quoted, then the file.
std::wstring openCommand(const std::wstring& programPath);

// Makes the program the handler of ".txt" files in `registry` (rooted at the
// user's classes in the program): the icon entry at every start, the class
// and its open verb when ".txt" names another class. Asks nothing and throws
// nothing: a key that cannot be opened or a refused write ends the steps there.
// True when every step got through.
bool registerTxtAssociation(Registry& registry, const std::wstring& programPath) noexcept;

// The key below HKEY_CURRENT_USER that holds the user's own classes, which
// HKEY_CLASSES_ROOT shows merged over the machine's.
inline constexpr std::wstring_view UserClassesKey = L"Software\\Classes";

// The same for this program file, in the user's classes: a normal user may not
// write the machine's, so the association would otherwise never be made.
bool registerTxtAssociation() noexcept;

} // namespace platform::win
