// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"
#include "platform/TextLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include "platform/win/WinPlatform.h"

#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The file is handled as raw bytes so that everything the program does not
// write survives unchanged, whatever its encoding, line ends or garbage.

using platform::trimBlanks; // else hidden by the QString overload below

QString trimBlanks(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

struct Entry
{
    enum class Kind
    {
        Other,
        Section,
        Key
    };
    Kind kind = Kind::Other;
    QByteArrayView name;      // section or key name, trimmed
    QByteArrayView value;     // key value, trimmed
    qsizetype valueBegin = 0; // offset in the file where a replacement value goes
};

Entry classify(QByteArrayView data, const TextLine& line)
{
    Entry entry;
    const QByteArrayView text = line.text(data);
    const QByteArrayView trimmed = trimBlanks(text);
    if (trimmed.startsWith('[')) {
        // Anything after the closing bracket is ignored; a line without one is garbage.
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            entry.kind = Entry::Kind::Section;
            entry.name = trimBlanks(trimmed.sliced(1, close - 1));
        }
        return entry;
    }
    if (trimmed.startsWith(';'))
        return entry;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return entry;
    const QByteArrayView name = trimBlanks(text.first(equals));
    if (name.isEmpty())
        return entry;
    entry.kind = Entry::Kind::Key;
    entry.name = name;
    const QByteArrayView rest = text.sliced(equals + 1);
    entry.value = trimBlanks(rest);
    // Keep the blanks after '=' when a value follows them, so "key = old" becomes "key = new".
    entry.valueBegin =
        line.begin + equals + 1 + (entry.value.isEmpty() ? 0 : entry.value.data() - rest.data());
    return entry;
}

bool sameName(QByteArrayView raw, const QString& wanted)
{
    return QString::fromUtf8(raw).compare(wanted, Qt::CaseInsensitive) == 0;
}

// A value as a read returns it: without one pair of enclosing quotes, cut to the
// maximum length (never between the halves of a surrogate pair).
QString readableValue(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    QString s = QString::fromUtf8(value);
    if (s.size() > IniFile::MaxValueLength) {
        qsizetype length = IniFile::MaxValueLength;
        if (s.at(length - 1).isHighSurrogate())
            --length;
        s.truncate(length);
    }
    return s;
}

// Calls visit(entry) for each key line of the first section called `section`,
// until it returns false.
template <typename Visit>
void forEachKeyOfSection(QByteArrayView data, const QString& section, Visit visit)
{
    TextLineCursor cursor(data);
    TextLine line;
    bool inSection = false;
    while (cursor.next(line)) {
        const Entry entry = classify(data, line);
        if (entry.kind == Entry::Kind::Section) {
            if (inSection)
                break;
            inSection = sameName(entry.name, section);
        } else if (inSection && entry.kind == Entry::Kind::Key && !visit(entry)) {
            break;
        }
    }
}

// The whole file, an empty array for a missing one, nothing when it cannot be
// read or is not a regular file: a pipe or a device in its place could block
// the program before its first window, or never end.
#ifdef Q_OS_WIN
std::optional<QByteArray> readAll(const QString& fileName)
{
    // No pipes or devices live among the files here; a folder is refused.
    const QFileInfo info(fileName);
    if (!info.exists())
        return QByteArray();
    if (!info.isFile())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? std::nullopt : std::optional<QByteArray>(QByteArray());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}
#else
std::optional<QByteArray> readAll(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    int fd;
    // Without blocking, in case a pipe has taken the file's place since the stat.
    do
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT)
            return QByteArray();
        return std::nullopt;
    }
    QByteArray data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0)
        data.reserve(st.st_size);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            data.append(buffer, n);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return data;
}

#endif

// An exclusive advisory lock on "<file>.lock". A separate file because the
// settings file itself is replaced by rename on every write, and a lock on a
// replaced inode would not exclude the next writer. Closing the descriptor unlocks.
#ifdef Q_OS_WIN
class WriteLock
{
public:
    explicit WriteLock(const QString& fileName)
        : m_lock(QDir::toNativeSeparators(fileName + QStringLiteral(".lock")).toStdWString())
    {
    }

    bool isLocked() const { return m_lock.isLocked(); }

private:
    win::FileLock m_lock;
};
#else
class WriteLock
{
public:
    explicit WriteLock(const QString& fileName)
    {
        const QByteArray file = QFile::encodeName(fileName);
        const QByteArray path = file + ".lock";
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const int refused = m_fd < 0 ? errno : 0;
        if (m_fd < 0) // someone else's lock file we may not write; flock works on it anyway
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // A folder that takes no lock file takes no temporary file either: every
        // write there is in place, so a lock on the file itself holds.
        if (m_fd < 0 && (refused == EACCES || refused == EPERM || refused == EROFS))
            m_fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return;
        int result;
        do
            result = ::flock(m_fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        m_locked = result == 0;
    }
    ~WriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool isLocked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};
#endif

QByteArray withValue(QByteArrayView data, const QString& section, const QString& key,
                     const QByteArray& value)
{
    const QByteArray lineBreak = lineBreakOf(data);
    std::optional<TextLine> lastKey;
    std::optional<qsizetype> replaceAt;
    qsizetype replaceEnd = 0;
    std::optional<TextLine> header;

    TextLineCursor cursor(data);
    TextLine line;
    while (cursor.next(line)) {
        const Entry entry = classify(data, line);
        if (entry.kind == Entry::Kind::Section) {
            if (header)
                break;
            if (sameName(entry.name, section))
                header = line;
        } else if (header && entry.kind == Entry::Kind::Key) {
            if (sameName(entry.name, key)) {
                replaceAt = entry.valueBegin;
                replaceEnd = line.end;
                break;
            }
            lastKey = line;
        }
    }

    QByteArray out;
    if (replaceAt) {
        out.reserve(data.size() + value.size());
        out.append(data.first(*replaceAt));
        out.append(value);
        out.append(data.sliced(replaceEnd));
        return out;
    }
    const QByteArray keyLine = key.toUtf8() + '=' + value;
    out.reserve(data.size() + keyLine.size() + section.size() * 3 + 8);
    if (header) {
        // After the last key of the section, so comments and blank lines that
        // close the section stay where they are.
        const TextLine& after = lastKey ? *lastKey : *header;
        out.append(data.first(after.next));
        if (!after.hasBreak())
            out.append(lineBreak);
        out.append(keyLine);
        out.append(lineBreak);
        out.append(data.sliced(after.next));
        return out;
    }
    out.append(data);
    if (!out.isEmpty() && !out.endsWith('\n'))
        out.append(lineBreak);
    out.append('[');
    out.append(section.toUtf8());
    out.append(']');
    out.append(lineBreak);
    out.append(keyLine);
    out.append(lineBreak);
    return out;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Whether the format can hold these (trimmed) names and value: anything else is
// refused rather than written to a file that would read back differently.
bool storable(const QString& section, const QString& key, const QString& value)
{
    return !hasLineBreak(section) && !section.contains(u']') && !key.isEmpty() &&
           !hasLineBreak(key) && !key.contains(u'=') && !key.startsWith(u';') &&
           !key.startsWith(u'[') && !hasLineBreak(value);
}

} // namespace

namespace ini {

std::optional<QString> readValue(QByteArrayView data, const QString& section, const QString& key)
{
    const QString wantedKey = trimBlanks(key);
    std::optional<QString> result;
    forEachKeyOfSection(data, trimBlanks(section), [&](const Entry& entry) {
        if (!sameName(entry.name, wantedKey))
            return true;
        result = readableValue(entry.value);
        return false;
    });
    return result;
}

QStringList readSectionValues(QByteArrayView data, const QString& section)
{
    QStringList values;
    QSet<QString> seen;
    forEachKeyOfSection(data, trimBlanks(section), [&](const Entry& entry) {
        const QString name = QString::fromUtf8(entry.name);
        const QString folded = name.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            values.append(name + u'=' + readableValue(entry.value));
        }
        return true;
    });
    return values;
}

std::optional<QByteArray> withValueSet(QByteArrayView data, const QString& section,
                                       const QString& key, const QString& value)
{
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    if (!storable(sectionName, keyName, value))
        return std::nullopt;
    return withValue(data, sectionName, keyName, value.toUtf8());
}

} // namespace ini

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const std::optional<QByteArray> data = readAll(m_fileName);
    if (!data)
        return defaultValue;
    const std::optional<QString> value = ini::readValue(*data, section, key);
    return value ? *value : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const auto refused = [this] {
        return PlatformError(QStringLiteral("Unable to write to ") + m_fileName);
    };
    // Checked before the lock: a value the format cannot hold is refused at once.
    if (!storable(trimBlanks(section), trimBlanks(key), value))
        throw refused();

    // The lock goes beside the file the write really replaces, so that writers
    // through a link and through the file's own name exclude each other.
    const QString path = AtomicFileWriter::finalPath(m_fileName);
    const WriteLock lock(path);
    if (!lock.isLocked())
        throw refused();
    // Read again under the lock: another process may have written since we last looked.
    const std::optional<QByteArray> data = readAll(path);
    if (!data)
        throw refused();
    const std::optional<QByteArray> written = ini::withValueSet(*data, section, key, value);
    if (!written)
        throw refused();
    try {
        // Private when new: the file holds the MinLock password hash.
        writeFileAtomically(path, *written, AtomicFileWriter::NewFile::Private);
    } catch (const PlatformError&) {
        throw refused();
    }
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = readString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    QStringView s = text;
    const bool negative = s.startsWith(u'-');
    if (negative)
        s = s.sliced(1);
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.sliced(1);
    } else if (s.startsWith(u"0x") || s.startsWith(u"0X")) {
        base = 16;
        s = s.sliced(2);
    }
    if (s.isEmpty())
        return defaultValue;
    // Unsigned hex is the value's 32 bits ("$80000005", a system colour);
    // decimal and signed values stay within int.
    const qint64 limit =
        base == 16 && !negative ? qint64(UINT_MAX) : qint64(INT_MAX) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return defaultValue;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return defaultValue;
    }
    if (negative)
        return int(-magnitude);
    return static_cast<int>(static_cast<quint32>(magnitude));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::readSectionValues(const QString& section) const
{
    const std::optional<QByteArray> data = readAll(m_fileName);
    if (!data)
        return QStringList();
    return ini::readSectionValues(*data, section);
}

} // namespace platform
