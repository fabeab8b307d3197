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

// Makes the program the handler of ".txt" files in `registry` (rooted at
// HKEY_CLASSES_ROOT in the program): the icon entry at every start, the class
// and its open verb when ".txt" names another class. Asks nothing and throws
// nothing: a key that cannot be opened or a refused write ends the steps there.
// True when every step got through.
bool registerTxtAssociation(Registry& registry, const std::wstring& programPath) noexcept;

// The same against the real HKEY_CLASSES_ROOT, for this program file.
bool registerTxtAssociation() noexcept;

} // namespace platform::win
