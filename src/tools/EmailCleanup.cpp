// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/EmailCleanup.h"

#include <QLatin1StringView>
#include <QLocale>

#include <initializer_list>
#include <utility>

namespace tools {

namespace {

bool isBlankLine(QStringView line)
{
    for (const QChar c : line) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QStringView trimmedForm(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 32)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

// Upper-cases lines the way the system locale does. Plain ASCII lines, nearly
// all of a mail, take a shortcut into a reused buffer unless the locale is one
// whose upper case of 'i' is not 'I'.
class UpperForm
{
public:
    UpperForm()
        : m_locale(QLocale::system()), m_asciiShortcut(m_locale.language() != QLocale::Turkish &&
                                                       m_locale.language() != QLocale::Azerbaijani)
    {
    }

    QStringView of(QStringView line)
    {
        if (m_asciiShortcut && isAscii(line)) {
            m_buffer.resize(line.size());
            QChar* out = m_buffer.data();
            for (const QChar c : line) {
                const char16_t u = c.unicode();
                *out++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
            }
            return m_buffer;
        }
        m_buffer = m_locale.toUpper(line.toString());
        return m_buffer;
    }

private:
    static bool isAscii(QStringView line)
    {
        for (const QChar c : line) {
            if (c.unicode() >= 0x80)
                return false;
        }
        return true;
    }

    QLocale m_locale;
    bool m_asciiShortcut;
    QString m_buffer;
};

bool containsAny(QStringView u, std::initializer_list<QLatin1StringView> keys)
{
    for (const QLatin1StringView key : keys) {
        if (u.contains(key))
            return true;
    }
    return false;
}

// The clutter rules of pass 3, all but the blank-line rule.
bool isClutter(QStringView line, UpperForm& upper)
{
    using namespace Qt::StringLiterals;
    if (line.contains(u'@'))
        return true;
    const QStringView u = upper.of(line);
    const QStringView t = trimmedForm(u);
    if (t.startsWith("SUBJECT:"_L1) || t.startsWith("DATE:"_L1) || t.startsWith("FROM:"_L1) ||
        t.startsWith("TO:"_L1) || t.startsWith("SENT:"_L1))
        return true;
    if (u.contains("ORIGINAL"_L1) && u.contains("MESSAGE"_L1) &&
        (u.contains("FOLLOWS"_L1) || u.contains("--"_L1)))
        return true;
    if (containsAny(u, {"RECEIVED"_L1, "WWW."_L1, "HTTP"_L1, "___"_L1, "---"_L1, "CONTENT"_L1,
                        "MESSAGE ATTACHED"_L1}))
        return true;
    if (u.contains("ID"_L1) || u.contains("MIME"_L1))
        return true;
    return (u.contains("GET"_L1) || u.contains("FREE"_L1)) &&
           (u.contains("EMAIL"_L1) || u.contains("E-MAIL"_L1));
}

// A line after passes 1 and 2, and the break that ended it in the text.
struct Line
{
    QString content;
    QStringView lineBreak;
    bool blank = true;
};

// Splits the text into lines and gives each one cleaned by passes 1 and 2. Runs
// of blanks never cross a line break, so both passes work line by line.
class LineReader
{
public:
    explicit LineReader(QStringView text) : m_text(text) {}

    bool next(Line& line)
    {
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        qsizetype i = m_pos;
        // Pass 2 on the raw line: collapsing blanks inside the leading run of '>'
        // and blanks leaves a run of '>' and blanks, removed all the same.
        while (i < n && (m_text[i] == u'>' || m_text[i] == u' '))
            ++i;
        line.content.resize(0);
        // Pass 1: the second and later blanks of a run are dropped; the text
        // between them is copied in pieces.
        const qsizetype contentStart = i;
        qsizetype piece = i;
        for (; i < n; ++i) {
            const QChar c = m_text[i];
            if (c == u'\r' || c == u'\n')
                break;
            if (c == u' ' && i > contentStart && m_text[i - 1] == u' ') {
                line.content.append(m_text.mid(piece, i - piece));
                piece = i + 1;
            }
        }
        line.content.append(m_text.mid(piece, i - piece));
        qsizetype breakEnd = i;
        if (breakEnd < n) {
            if (m_text[breakEnd] == u'\r' && breakEnd + 1 < n && m_text[breakEnd + 1] == u'\n')
                breakEnd += 2;
            else
                ++breakEnd;
        }
        line.lineBreak = m_text.mid(i, breakEnd - i);
        line.blank = isBlankLine(line.content);
        m_pos = breakEnd;
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString emailCleanup(QStringView text)
{
    QString result;
    result.reserve(text.size());
    UpperForm upper;
    LineReader reader(text);

    // Pass 3 deletes a blank line when the line after it is blank, and pass 4 a
    // blank line when the next line kept by pass 3 is blank: each needs one line
    // of look-ahead. The line after the last counts as blank.
    Line current;
    Line following;
    bool haveCurrent = reader.next(current);
    // Pass 4 keeps a blank line only when the next line kept by pass 3 is not blank.
    bool pendingBlank = false;
    QString pendingContent;
    QStringView pendingBreak;
    while (haveCurrent) {
        const bool haveFollowing = reader.next(following);
        const bool followingBlank = !haveFollowing || following.blank;
        const bool deleted = (current.blank && followingBlank) || isClutter(current.content, upper);
        if (!deleted) {
            if (pendingBlank && !current.blank) {
                result.append(pendingContent);
                result.append(pendingBreak);
            }
            pendingBlank = current.blank;
            if (current.blank) {
                pendingContent = current.content;
                pendingBreak = current.lineBreak;
            } else {
                result.append(current.content);
                result.append(current.lineBreak);
            }
        }
        std::swap(current, following);
        haveCurrent = haveFollowing;
    }
    return result;
}

} // namespace tools
