// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

namespace tools {

// The user's regional date and time formats, as the date/time insertion uses them.
struct DateTimeFormats
{
    // QDate::toString patterns ("M/d/yy", "dddd, MMMM d, yyyy"), with day and
    // month names taken from names.
    QString shortDate = QStringLiteral("yyyy-MM-dd");
    QString longDate = QStringLiteral("dddd, d MMMM yyyy");
    bool twelveHour = false;
    bool hourLeadingZero = true;
    QString timeSeparator = QStringLiteral(":");
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    // On the 12-hour clock: the designator stands before the time, not after it.
    bool designatorBefore = false;
    QLocale names = QLocale::c();
};

// The formats of a locale: its short and long date formats; for the time its
// hour style (12/24, leading zero), the separator between hours and minutes and
// where its AM/PM designator stands. Time-zone names are never carried over.
DateTimeFormats formatsFromLocale(const QLocale& locale);

// The six texts: dates in the short or long date pattern; the short time is
// hours, separator, two-digit minutes; the long time adds separator and
// two-digit seconds; the designator, on the 12-hour clock only, is set off by
// one blank. A combined text is date, one blank, time, from the same instant.
QString shortDateText(const QDateTime& time, const DateTimeFormats& formats);
QString longDateText(const QDateTime& time, const DateTimeFormats& formats);
QString shortTimeText(const QDateTime& time, const DateTimeFormats& formats);
QString longTimeText(const QDateTime& time, const DateTimeFormats& formats);
QString shortDateAndTimeText(const QDateTime& time, const DateTimeFormats& formats);
QString longDateAndTimeText(const QDateTime& time, const DateTimeFormats& formats);

// Where "now" comes from, so that tests can fix it.
using Clock = std::function<QDateTime()>;
Clock systemClock();

// Where the formats come from, read at each command (the user may change them).
using FormatsProvider = std::function<DateTimeFormats()>;
FormatsProvider systemFormats();

} // namespace tools
