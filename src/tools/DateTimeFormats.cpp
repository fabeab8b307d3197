// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/DateTimeFormats.h"

#include <QList>

namespace tools {

namespace {

// One piece of a Qt time pattern: a run of one pattern letter, or literal text.
struct Piece
{
    QChar letter; // null for literal text
    QString text;
};

// Only these letters count as time pattern letters here. Any other character, d, M and y included,
// is treated as literal text.
bool isPatternLetter(QChar c)
{
    return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u'z' || c == u'a' ||
           c == u'A' || c == u'p' || c == u'P' || c == u't';
}

// The pattern is split into runs of one letter and literal text. For example, "h:mm a" gives h
// "h", literal ":", m "mm", literal " ", a "a", and "HH.mm" gives H "HH", literal ".", m "mm".
QList<Piece> splitPattern(const QString& pattern)
{
    QList<Piece> pieces;
    auto appendLiteral = [&pieces](const QString& text) {
        // Adjacent literal text joins into one piece, so a quoted part next to plain separators
        // still forms a single piece. The separator test in formatsFromLocale relies on this.
        if (!pieces.isEmpty() && pieces.last().letter.isNull())
            pieces.last().text += text;
        else
            pieces.append({QChar(), text});
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        // Two quotes outside a quoted part stand for one literal quote.
        if (c == u'\'' && i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
            appendLiteral(QStringLiteral("'"));
            i += 2;
        } else if (c == u'\'') {
            // Quoted literal text; '' inside it stands for one quote.
            qsizetype j = i + 1;
            QString text;
            while (j < pattern.size()) {
                if (pattern.at(j) == u'\'') {
                    if (j + 1 < pattern.size() && pattern.at(j + 1) == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += pattern.at(j++);
            }
            appendLiteral(text);
            // This skips the closing quote. For an unclosed quote, j has reached the end, so i
            // goes one past it and the loop ends.
            i = j + 1;
        } else if (isPatternLetter(c)) {
            qsizetype j = i;
            // A run of the same letter forms one piece, so "hh" keeps its length of 2 for the
            // leading-zero test.
            while (j < pattern.size() && pattern.at(j) == c)
                ++j;
            pieces.append({c, pattern.mid(i, j - i)});
            i = j;
        } else {
            appendLiteral(QString(c));
            ++i;
        }
    }
    return pieces;
}

QString twoDigits(int value)
{
    // The value is zero-padded to two digits, so 5 gives "05" and 12 stays "12".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString timeText(const QTime& time, const DateTimeFormats& formats, bool withSeconds)
{
    int hour = time.hour();
    // On a twelve-hour clock, 0 and 12 both show as 12 and 13 shows as 1. The designator below
    // still uses the 24-hour value.
    if (formats.twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString text = formats.hourLeadingZero ? twoDigits(hour) : QString::number(hour);
    text += formats.timeSeparator + twoDigits(time.minute());
    if (withSeconds)
        text += formats.timeSeparator + twoDigits(time.second());
    if (!formats.twelveHour)
        return text;
    const QString& designator = time.hour() < 12 ? formats.amDesignator : formats.pmDesignator;
    // A locale without an AM/PM text gets the bare time, with no stray space.
    if (designator.isEmpty())
        return text;
    // The designator is joined to the time with one space, on the side the locale's pattern puts
    // it.
    return formats.designatorBefore ? QString(designator + u' ' + text)
                                    : QString(text + u' ' + designator);
}

} // namespace

DateTimeFormats formatsFromLocale(const QLocale& locale)
{
    DateTimeFormats formats;
    // Dates keep the locale's own patterns whole. Times are rebuilt from what the short time
    // pattern reveals, and the long time adds seconds with the same settings.
    formats.shortDate = locale.dateFormat(QLocale::ShortFormat);
    formats.longDate = locale.dateFormat(QLocale::LongFormat);
    formats.amDesignator = locale.amText();
    formats.pmDesignator = locale.pmText();
    formats.names = locale;

    const QList<Piece> pieces = splitPattern(locale.timeFormat(QLocale::ShortFormat));
    qsizetype hourAt = -1;
    qsizetype minuteAt = -1;
    qsizetype designatorAt = -1;
    // Only the first hour, minute and designator pieces are kept. Later repeats are ignored.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QChar letter = pieces.at(i).letter;
        if (hourAt < 0 && (letter == u'h' || letter == u'H'))
            hourAt = i;
        else if (minuteAt < 0 && letter == u'm')
            minuteAt = i;
        else if (designatorAt < 0 && (letter == u'a' || letter == u'A'))
            designatorAt = i;
    }
    if (hourAt >= 0) {
        const Piece& hour = pieces.at(hourAt);
        formats.hourLeadingZero = hour.text.size() >= 2;
        // In Qt patterns 'h' counts 1-12 only when a designator is present.
        formats.twelveHour = hour.letter == u'h' && designatorAt >= 0;
        formats.designatorBefore = designatorAt >= 0 && designatorAt < hourAt;
        // The separator is taken only when exactly one literal piece lies between hour and minute,
        // as ":" in "HH:mm". Otherwise timeSeparator keeps the value it already had.
        if (minuteAt == hourAt + 2 && pieces.at(hourAt + 1).letter.isNull())
            formats.timeSeparator = pieces.at(hourAt + 1).text;
    }
    return formats;
}

QString shortDateText(const QDateTime& time, const DateTimeFormats& formats)
{
    // The locale stored in names renders the date, so month and day names follow that locale.
    return formats.names.toString(time.date(), formats.shortDate);
}

QString longDateText(const QDateTime& time, const DateTimeFormats& formats)
{
    return formats.names.toString(time.date(), formats.longDate);
}

QString shortTimeText(const QDateTime& time, const DateTimeFormats& formats)
{
    return timeText(time.time(), formats, false);
}

QString longTimeText(const QDateTime& time, const DateTimeFormats& formats)
{
    return timeText(time.time(), formats, true);
}

QString shortDateAndTimeText(const QDateTime& time, const DateTimeFormats& formats)
{
    return shortDateText(time, formats) + u' ' + shortTimeText(time, formats);
}

QString longDateAndTimeText(const QDateTime& time, const DateTimeFormats& formats)
{
    return longDateText(time, formats) + u' ' + longTimeText(time, formats);
}

Clock systemClock()
{
    // Each call reads the current local date and time.
    return [] { return QDateTime::currentDateTime(); };
}

FormatsProvider systemFormats()
{
    return [] { return formatsFromLocale(QLocale::system()); };
}

} // namespace tools
