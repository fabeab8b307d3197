// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace app {

// Makes this program the user's handler of text files, the freedesktop way:
// writes "noteloom.desktop" to $XDG_DATA_HOME/applications at every start, then
// makes it the default for text/plain in $XDG_CONFIG_HOME/mimeapps.list when it
// is not already. Asks nothing and reports nothing: any failure ends the steps
// where it happens and start-up goes on. Returns true when every step got through.
bool registerTxtAssociation();

// The same with the program path and the two folders given (tests, and the above).
bool registerTxtAssociation(const QString& programPath, const QString& dataHome,
                            const QString& configHome);

namespace association {

inline constexpr QStringView DesktopFileName = u"noteloom.desktop";
inline constexpr QStringView MimeType = u"text/plain";

// `path` as one argument of a desktop entry's Exec key, escaped so that a launcher
// passes exactly these characters as the program: quoted when it holds a reserved
// character, "%" doubled, then the key file's own escapes applied. Nothing when the
// path holds a character a key file cannot carry (a control character other than
// tab, newline and carriage return).
std::optional<QString> execArgument(const QString& path);

// The desktop entry for the program at `programPath` (absolute); nothing when the
// path cannot be written into one.
std::optional<QByteArray> desktopEntry(const QString& programPath);

// mimeapps.list with our entry as the default for text/plain, or nothing when it is
// ours already. Only the text/plain lines of [Default Applications] change (or one
// line is added); every other byte stays as it was, however malformed the file.
std::optional<QByteArray> withDefaultHandler(QByteArrayView mimeappsList);

// The two steps of registerTxtAssociation, each silent, true when it got through:
// writes the desktop entry to `dataHome`/applications unless it is there already,
// and makes it the default in `configHome`/mimeapps.list unless it is already.
bool installDesktopEntry(const QString& programPath, const QString& dataHome);
bool makeDefaultHandler(const QString& configHome);

} // namespace association

} // namespace app
