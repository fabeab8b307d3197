# SPDX-License-Identifier: GPL-3.0-or-later
# One target that carries the language standard, the warnings and the strict
# Qt defines; every target of the project links it.
add_library(noteloom_options INTERFACE)
target_compile_features(noteloom_options INTERFACE cxx_std_20)
target_compile_options(noteloom_options INTERFACE -Wall -Wextra -Wpedantic)
if(NOTELOOM_WERROR)
  target_compile_options(noteloom_options INTERFACE -Werror)
endif()
target_compile_definitions(noteloom_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER)
if(WIN32)
  # <windows.h> would otherwise define min and max as macros.
  target_compile_definitions(noteloom_options INTERFACE NOMINMAX UNICODE _UNICODE)
endif()
if(NOTELOOM_SANITIZE)
  target_compile_options(noteloom_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(noteloom_options INTERFACE -fsanitize=address,undefined)
endif()
