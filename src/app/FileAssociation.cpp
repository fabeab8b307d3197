// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileAssociation.h"

#include "platform/AtomicFile.h"
#include "platform/TextFile.h"
#include "platform/TextLines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>
#include <vector>

#ifdef Q_OS_WIN
#include "platform/win/TxtAssociation.h"
#endif

using namespace Qt::StringLiterals;

namespace app {

namespace association {

namespace {

// Characters that make the Exec key's parser split or interpret an argument.
bool isReserved(QChar c)
{
    static constexpr QStringView Reserved = u" \t\n\r\"'\\><~|&;$*?#`()";
    return Reserved.contains(c);
}

bool cannotBeCarried(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
}

// The escapes of a key file's string values, applied last, so a reader undoes
// them before it looks at quotes.
QString escapeStringValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\r':
            out += u"\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A line's text without blanks at either end, nor a stray "\r" at its end.
QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (platform::isBlank(v.back()) || v.back() == '\r'))
        v.chop(1);
    return platform::trimBlanks(v);
}

const QByteArray DefaultGroup = QByteArrayLiteral("Default Applications");

QByteArray ourLine()
{
    return MimeType.toUtf8() + '=' + DesktopFileName.toUtf8();
}

} // namespace

std::optional<QString> execArgument(const QString& path)
{
    bool quote = false;
    for (const QChar c : path) {
        if (cannotBeCarried(c))
            return std::nullopt;
        quote = quote || isReserved(c);
    }
    QString argument;
    argument.reserve(path.size() + 8);
    if (quote)
        argument += u'"';
    for (const QChar c : path) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += u'\\';
        argument += c;
        // Field codes are expanded inside quotes too.
        if (c == u'%')
            argument += u'%';
    }
    if (quote)
        argument += u'"';
    return escapeStringValue(argument);
}

std::optional<QByteArray> desktopEntry(const QString& programPath)
{
    if (!QDir::isAbsolutePath(programPath))
        return std::nullopt;
    const std::optional<QString> exec = execArgument(programPath);
    if (!exec)
        return std::nullopt;
    const QString entry = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Name=Noteloom\n"
                          u"GenericName=Text Editor\n"
                          u"Comment=Text Document\n"
                          u"Icon=noteloom\n"
                          u"TryExec="_s +
                          escapeStringValue(programPath) + u"\nExec="_s + *exec +
                          u" %f\n"
                          u"MimeType=text/plain;\n"
                          u"Categories=Utility;TextEditor;\n"
                          u"Terminal=false\n"_s;
    return entry.toUtf8();
}

std::optional<QByteArray> withDefaultHandler(QByteArrayView data)
{
    const QByteArray wantedKey = MimeType.toUtf8();
    const QByteArray ours = DesktopFileName.toUtf8();

    std::vector<platform::TextLine> foreignKeys; // text/plain lines naming someone else first
    bool anyKey = false;
    // The last key line (or the header) of the first group.
    std::optional<platform::TextLine> insertAfter;
    bool inDefaultGroup = false;
    bool firstGroupSeen = false;
    bool inFirstGroup = false;
    platform::TextLineCursor cursor(data);
    platform::TextLine line;
    while (cursor.next(line)) {
        const QByteArrayView text = trimmed(line.text(data));
        if (text.startsWith('[') && text.endsWith(']')) {
            inDefaultGroup = text.sliced(1, text.size() - 2) == DefaultGroup;
            inFirstGroup = inDefaultGroup && !firstGroupSeen;
            if (inFirstGroup) {
                firstGroupSeen = true;
                insertAfter = line;
            }
            continue;
        }
        if (!inDefaultGroup || text.isEmpty() || text.startsWith('#'))
            continue;
        const qsizetype equals = text.indexOf('=');
        if (equals < 0)
            continue;
        if (inFirstGroup)
            insertAfter = line;
        if (trimmed(text.first(equals)) != wantedKey)
            continue;
        anyKey = true;
        QByteArrayView value = text.sliced(equals + 1);
        const qsizetype semicolon = value.indexOf(';');
        if (semicolon >= 0)
            value = value.first(semicolon);
        if (trimmed(value) != ours)
            foreignKeys.push_back(line);
    }

    if (anyKey && foreignKeys.empty())
        return std::nullopt;

    const QByteArray lineBreak = platform::lineBreakOf(data);
    QByteArray out;
    out.reserve(data.size() + 64);
    if (!foreignKeys.empty()) {
        // Every reader agrees on the answer when no duplicate names another program.
        qsizetype copied = 0;
        for (const platform::TextLine& key : foreignKeys) {
            out.append(data.sliced(copied, key.begin - copied));
            out.append(ourLine());
            copied = key.end;
        }
        out.append(data.sliced(copied));
    } else if (insertAfter) {
        out.append(data.first(insertAfter->next));
        if (!insertAfter->hasBreak())
            out.append(lineBreak);
        out.append(ourLine() + lineBreak);
        out.append(data.sliced(insertAfter->next));
    } else {
        out.append(data);
        if (!data.isEmpty() && data.back() != '\n')
            out.append(lineBreak);
        out.append('[' + DefaultGroup + ']' + lineBreak + ourLine() + lineBreak);
    }
    return out;
}

namespace {

bool holdsExactly(const QString& path, QByteArrayView data)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != data.size())
        return false;
    try {
        return platform::readFileBytes(path) == data;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Silence is the rule here: whatever fails only costs the association.

bool installDesktopEntry(const QString& programPath, const QString& dataHome)
{
    try {
        const std::optional<QByteArray> entry = desktopEntry(programPath);
        if (!entry || dataHome.isEmpty())
            return false;
        const QString applications = dataHome + u"/applications"_s;
        if (!QDir().mkpath(applications))
            return false;
        // Checked at every start, so it follows the program when it moves; an entry
        // that is already right is not written and flushed to disk again.
        const QString entryPath = applications + u'/' + DesktopFileName;
        if (!holdsExactly(entryPath, *entry))
            platform::writeFileAtomically(entryPath, *entry);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool makeDefaultHandler(const QString& configHome)
{
    if (configHome.isEmpty())
        return false;
    try {
        const QString listPath = configHome + u"/mimeapps.list"_s;
        // A list we cannot read is never replaced: its other lines would be lost.
        // The reader refuses anything but a plain file (a pipe would block the start).
        const QByteArray list =
            QFileInfo::exists(listPath) ? platform::readFileBytes(listPath) : QByteArray();
        const std::optional<QByteArray> updated = withDefaultHandler(list);
        if (!updated)
            return true;
        if (!QDir().mkpath(configHome))
            return false;
        platform::writeFileAtomically(listPath, *updated);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace association

bool registerTxtAssociation(const QString& programPath, const QString& dataHome,
                            const QString& configHome)
{
    // Without the entry the default would name an entry that is not there: stop.
    return !configHome.isEmpty() && association::installDesktopEntry(programPath, dataHome) &&
           association::makeDefaultHandler(configHome);
}

bool registerTxtAssociation()
{
#ifdef Q_OS_WIN
    return platform::win::registerTxtAssociation();
#else
    return registerTxtAssociation(
        QCoreApplication::applicationFilePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#endif
}

} // namespace app
