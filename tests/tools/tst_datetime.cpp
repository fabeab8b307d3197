// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "tools/DateTimeCommands.h"
#include "tools/DateTimeFormats.h"

#include <QHash>
#include <QTabWidget>

#include <algorithm>

using tools::DateTimeFormats;

namespace {

// The order of these values is also the order of styleNames, handlers and every six-entry expected
// list below. Adding or moving one means changing all of them together.
enum Style
{
    ShortDate,
    LongDate,
    ShortTime,
    LongTime,
    ShortDateAndTime,
    LongDateAndTime
};
// Indexed by Style. Used only to build readable row names.
const char* const styleNames[] = {"short date", "long date",           "short time",
                                  "long time",  "short date and time", "long date and time"};

// Maps a Style to the formatting function under test. The default branch covers LongDateAndTime.
QString textOf(int style, const QDateTime& time, const DateTimeFormats& formats)
{
    switch (style) {
    case ShortDate:
        return tools::shortDateText(time, formats);
    case LongDate:
        return tools::longDateText(time, formats);
    case ShortTime:
        return tools::shortTimeText(time, formats);
    case LongTime:
        return tools::longTimeText(time, formats);
    case ShortDateAndTime:
        return tools::shortDateAndTimeText(time, formats);
    default:
        return tools::longDateAndTimeText(time, formats);
    }
}

using Handler = void (tools::DateTimeInsertion::*)();
// Pointers to the six insertion commands, in Style order. `(insertion.*handlers[style])()` runs
// the command that should produce textOf(style, …).
const Handler handlers[] = {&tools::DateTimeInsertion::insertDateClick,
                            &tools::DateTimeInsertion::dateLongClick,
                            &tools::DateTimeInsertion::insertTimeClick,
                            &tools::DateTimeInsertion::timeLongClick,
                            &tools::DateTimeInsertion::dateandtimeShortClick,
                            &tools::DateTimeInsertion::dateandtimeLongClick};

// Saturday 7 March 2026, 21:05:03: past noon, a one-digit hour on the 12-hour
// clock, and day and month that differ and need padding.
const QDateTime evening(QDate(2026, 3, 7), QTime(21, 5, 3));

// Hand-built 24-hour formats with a padded hour and a dot separator. For example, 21:05:03 gives
// "21.05.03" and midnight gives "00.00". No designators are set, since a 24-hour clock never shows
// them.
DateTimeFormats twentyFourHour()
{
    DateTimeFormats f;
    f.shortDate = QStringLiteral("dd.MM.yyyy");
    f.longDate = QStringLiteral("dddd d MMMM yyyy");
    f.twelveHour = false;
    f.hourLeadingZero = true;
    f.timeSeparator = QStringLiteral(".");
    f.designatorBefore = false;
    return f;
}

// 12-hour clock with no padding on the hour and a lower-case designator after the time. For
// example, 21:05 becomes hour 9 and gives "9:05 pm".
DateTimeFormats designatorAfter()
{
    DateTimeFormats f;
    f.shortDate = QStringLiteral("M/d/yyyy");
    f.longDate = QStringLiteral("MMMM d, yyyy");
    f.twelveHour = true;
    f.hourLeadingZero = false;
    f.timeSeparator = QStringLiteral(":");
    f.amDesignator = QStringLiteral("am");
    f.pmDesignator = QStringLiteral("pm");
    f.designatorBefore = false;
    return f;
}

// 12-hour clock with a padded hour and the designator in front. For example, 21:05 becomes hour 9,
// padded to "09", and gives "PM 09:05".
DateTimeFormats designatorBefore()
{
    DateTimeFormats f;
    f.shortDate = QStringLiteral("yyyy-MM-dd");
    f.longDate = QStringLiteral("yyyy MMMM d, dddd");
    f.twelveHour = true;
    f.hourLeadingZero = true;
    f.timeSeparator = QStringLiteral(":");
    f.amDesignator = QStringLiteral("AM");
    f.pmDesignator = QStringLiteral("PM");
    f.designatorBefore = true;
    return f;
}

} // namespace

// Formats are looked up by the name each data row carries. init() gives every test function a
// fresh tab widget and workspace, and cleanup() frees them.
class DateTimeTest : public QObject
{
    Q_OBJECT

    QHash<QString, DateTimeFormats> m_formats;
    // Parent of the workspace, so deleting it in cleanup() also frees the workspace and its
    // editors.
    QTabWidget* m_tabs = nullptr;
    documents::Workspace* m_workspace = nullptr;

    // expected must hold six texts in Style order. Each row is named "<formats>, <style>" and
    // carries the formats key, the style and its text.
    void addStyleRows(const QString& name, const QStringList& expected)
    {
        for (int style = ShortDate; style <= LongDateAndTime; ++style)
            QTest::addRow("%s, %s", qPrintable(name), styleNames[style])
                << name << style << expected.at(style);
    }

private Q_SLOTS:
    // Three hand-built sets plus three taken from locales. The locale rows depend on the locale
    // data Qt ships, not on the system's own settings.
    void initTestCase()
    {
        m_formats.insert(QStringLiteral("24-hour"), twentyFourHour());
        m_formats.insert(QStringLiteral("12-hour, designator after"), designatorAfter());
        m_formats.insert(QStringLiteral("12-hour, designator before"), designatorBefore());
        // Keys must match the names used in the data rows, because texts() looks them up with
        // value().
        m_formats.insert(QStringLiteral("en_US"), tools::formatsFromLocale(QLocale(
                                                      QLocale::English, QLocale::UnitedStates)));
        m_formats.insert(QStringLiteral("de_DE"),
                         tools::formatsFromLocale(QLocale(QLocale::German, QLocale::Germany)));
        m_formats.insert(QStringLiteral("ko_KR"),
                         tools::formatsFromLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)));
    }

    void init()
    {
        m_tabs = new QTabWidget;
        // The callback supplies the defaults each new editor gets. The workspace is parented to
        // the tabs, so it is deleted with them.
        m_workspace = new documents::Workspace(
            m_tabs,
            [] {
                return documents::EditorDefaults{QFont(QStringLiteral("Monospace"), 11), Qt::black,
                                                 false, Qt::white, nullptr};
            },
            m_tabs);
        m_tabs->resize(400, 300);
        m_tabs->show();
    }

    // Deleting the tabs frees the workspace and every editor tab created during the test.
    void cleanup() { delete m_tabs; }

    // What a locale's time format says about the hour style, the separator and the designator.
    void formatsFromLocale_data()
    {
        // One row per locale: what formatsFromLocale should read from that locale's time format.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<bool>("leadingZero");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("am");
        QTest::addColumn<QString>("pm");
        QTest::newRow("en_US: 12-hour, designator after")
            << QLocale(QLocale::English, QLocale::UnitedStates) << true << false
            << QStringLiteral(":") << false << QStringLiteral("AM") << QStringLiteral("PM");
        // A 24-hour locale still reports designators, here "AM" and "PM", even though its times
        // never show them.
        QTest::newRow("de_DE: 24-hour, leading zero")
            << QLocale(QLocale::German, QLocale::Germany) << false << true << QStringLiteral(":")
            << false << QStringLiteral("AM") << QStringLiteral("PM");
        QTest::newRow("ko_KR: 12-hour, designator before")
            << QLocale(QLocale::Korean, QLocale::SouthKorea) << true << false << QStringLiteral(":")
            << true << QStringLiteral("오전") << QStringLiteral("오후");
        // 24-hour clock without a leading zero and with a dot between hour and minute.
        QTest::newRow("fi_FI: dot separator")
            << QLocale(QLocale::Finnish, QLocale::Finland) << false << false << QStringLiteral(".")
            << false << QStringLiteral("ap.") << QStringLiteral("ip.");
    }

    void formatsFromLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, twelveHour);
        QFETCH(bool, leadingZero);
        QFETCH(QString, separator);
        QFETCH(bool, before);
        QFETCH(QString, am);
        QFETCH(QString, pm);
        const DateTimeFormats f = tools::formatsFromLocale(locale);
        QCOMPARE(f.twelveHour, twelveHour);
        QCOMPARE(f.hourLeadingZero, leadingZero);
        QCOMPARE(f.timeSeparator, separator);
        QCOMPARE(f.designatorBefore, before);
        QCOMPARE(f.amDesignator, am);
        QCOMPARE(f.pmDesignator, pm);
        // Date formats are passed through from the locale unchanged, so they are compared with
        // QLocale's own strings rather than fixed texts.
        QCOMPARE(f.shortDate, locale.dateFormat(QLocale::ShortFormat));
        QCOMPARE(f.longDate, locale.dateFormat(QLocale::LongFormat));
    }

    // Every row formats the same moment, `evening`. The expected texts fix how each style joins
    // date and time, with one space between them.
    void texts_data()
    {
        QTest::addColumn<QString>("formats");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        addStyleRows(QStringLiteral("24-hour"),
                     {QStringLiteral("07.03.2026"), QStringLiteral("Saturday 7 March 2026"),
                      QStringLiteral("21.05"), QStringLiteral("21.05.03"),
                      QStringLiteral("07.03.2026 21.05"),
                      QStringLiteral("Saturday 7 March 2026 21.05.03")});
        addStyleRows(QStringLiteral("12-hour, designator after"),
                     {QStringLiteral("3/7/2026"), QStringLiteral("March 7, 2026"),
                      QStringLiteral("9:05 pm"), QStringLiteral("9:05:03 pm"),
                      QStringLiteral("3/7/2026 9:05 pm"),
                      QStringLiteral("March 7, 2026 9:05:03 pm")});
        // The designator comes first even when the date is joined in front of it, as in
        // "2026-03-07 PM 09:05".
        addStyleRows(QStringLiteral("12-hour, designator before"),
                     {QStringLiteral("2026-03-07"), QStringLiteral("2026 March 7, Saturday"),
                      QStringLiteral("PM 09:05"), QStringLiteral("PM 09:05:03"),
                      QStringLiteral("2026-03-07 PM 09:05"),
                      QStringLiteral("2026 March 7, Saturday PM 09:05:03")});
        // The short date here comes from the locale's short format, which has a two-digit year:
        // "3/7/26".
        addStyleRows(QStringLiteral("en_US"),
                     {QStringLiteral("3/7/26"), QStringLiteral("Saturday, March 7, 2026"),
                      QStringLiteral("9:05 PM"), QStringLiteral("9:05:03 PM"),
                      QStringLiteral("3/7/26 9:05 PM"),
                      QStringLiteral("Saturday, March 7, 2026 9:05:03 PM")});
        addStyleRows(QStringLiteral("de_DE"),
                     {QStringLiteral("07.03.26"), QStringLiteral("Samstag, 7. März 2026"),
                      QStringLiteral("21:05"), QStringLiteral("21:05:03"),
                      QStringLiteral("07.03.26 21:05"),
                      QStringLiteral("Samstag, 7. März 2026 21:05:03")});
        // Korean locale data puts the designator first, and the hour is not padded.
        addStyleRows(QStringLiteral("ko_KR"),
                     {QStringLiteral("26. 3. 7."), QStringLiteral("2026년 3월 7일 토요일"),
                      QStringLiteral("오후 9:05"), QStringLiteral("오후 9:05:03"),
                      QStringLiteral("26. 3. 7. 오후 9:05"),
                      QStringLiteral("2026년 3월 7일 토요일 오후 9:05:03")});
    }

    // The contains check catches a misspelled key, which value() would otherwise answer with
    // default-constructed formats.
    void texts()
    {
        QFETCH(QString, formats);
        QFETCH(int, style);
        QFETCH(QString, expected);
        // Fails the row at once instead of formatting with default-constructed formats.
        QVERIFY(m_formats.contains(formats));
        QCOMPARE(textOf(style, evening, m_formats.value(formats)), expected);
    }

    // The hour on either clock, around midnight and noon.
    void hours_data()
    {
        // Rows around the points where a 12-hour clock changes: hour 0 shows as 12 am, hour 12
        // shows as 12 pm and hour 13 shows as 1 pm.
        QTest::addColumn<QString>("formats");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shortTime");
        QTest::addColumn<QString>("longTime");
        const QString after = QStringLiteral("12-hour, designator after");
        const QString before = QStringLiteral("12-hour, designator before");
        const QString day = QStringLiteral("24-hour");
        QTest::newRow("midnight, 12-hour") << after << QTime(0, 0, 0) << QStringLiteral("12:00 am")
                                           << QStringLiteral("12:00:00 am");
        QTest::newRow("last AM minute, 12-hour")
            << after << QTime(11, 59, 59) << QStringLiteral("11:59 am")
            << QStringLiteral("11:59:59 am");
        QTest::newRow("noon, 12-hour") << after << QTime(12, 0, 0) << QStringLiteral("12:00 pm")
                                       << QStringLiteral("12:00:00 pm");
        QTest::newRow("1 PM, 12-hour") << after << QTime(13, 7, 9) << QStringLiteral("1:07 pm")
                                       << QStringLiteral("1:07:09 pm");
        // With a leading zero, midnight is still hour 12, so padding does not apply: "AM 12:01".
        QTest::newRow("midnight, designator before, leading zero")
            << before << QTime(0, 1, 2) << QStringLiteral("AM 12:01")
            << QStringLiteral("AM 12:01:02");
        QTest::newRow("morning, designator before, leading zero")
            << before << QTime(9, 1, 2) << QStringLiteral("AM 09:01")
            << QStringLiteral("AM 09:01:02");
        // On the 24-hour clock, hour 0 is printed as "00", not 12.
        QTest::newRow("midnight, 24-hour")
            << day << QTime(0, 0, 0) << QStringLiteral("00.00") << QStringLiteral("00.00.00");
        QTest::newRow("noon, 24-hour")
            << day << QTime(12, 30, 0) << QStringLiteral("12.30") << QStringLiteral("12.30.00");
        QTest::newRow("last second, 24-hour")
            << day << QTime(23, 59, 59) << QStringLiteral("23.59") << QStringLiteral("23.59.59");
    }

    void hours()
    {
        QFETCH(QString, formats);
        QFETCH(QTime, time);
        QFETCH(QString, shortTime);
        QFETCH(QString, longTime);
        // The date is arbitrary; only the time reaches the time formats.
        const QDateTime at(QDate(2026, 1, 1), time);
        QCOMPARE(tools::shortTimeText(at, m_formats.value(formats)), shortTime);
        QCOMPARE(tools::longTimeText(at, m_formats.value(formats)), longTime);
    }

    // Each command reads the clock once: a clock that ticks over to the next day
    // on a second reading must not leak into the text.
    void oneReadingPerCommand_data()
    {
        // All six texts come from the first reading, 23:59:59 on 7 March with designators after.
        // None shows 8 March or "12:00 am".
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        const QStringList expected = {
            QStringLiteral("3/7/2026"),          QStringLiteral("March 7, 2026"),
            QStringLiteral("11:59 pm"),          QStringLiteral("11:59:59 pm"),
            QStringLiteral("3/7/2026 11:59 pm"), QStringLiteral("March 7, 2026 11:59:59 pm")};
        for (int style = ShortDate; style <= LongDateAndTime; ++style)
            QTest::newRow(styleNames[style]) << style << expected.at(style);
    }

    void oneReadingPerCommand()
    {
        QFETCH(int, style);
        QFETCH(QString, expected);
        // One millisecond before the date changes, so any second reading of the clock, returned as
        // nextDay, would change the day in the text.
        const QDateTime lastMoment(QDate(2026, 3, 7), QTime(23, 59, 59, 999));
        const QDateTime nextDay(QDate(2026, 3, 8), QTime(0, 0, 0));
        int readings = 0;
        // The clock callback counts its calls and returns lastMoment only on the first. The
        // formats callback always answers designatorAfter().
        tools::DateTimeInsertion insertion(
            *m_workspace, [&] { return readings++ == 0 ? lastMoment : nextDay; },
            [] { return designatorAfter(); });
        // The freshly added tab is the one the command writes into.
        platform::RichEdit* editor = m_workspace->AddEditorTab(QString());
        (insertion.*handlers[style])();
        QCOMPARE(editor->text(), expected);
        // Exactly one reading per command, whatever the style.
        QCOMPARE(readings, 1);
    }

    // Where the text goes: at the caret, or in front of the selection, which
    // stays unselected after it whichever way it was made.
    void insertion_data()
    {
        // Every row starts from "xyabcz". anchor and caret are positions in that text; when they
        // are equal, nothing is selected.
        QTest::addColumn<int>("style");
        QTest::addColumn<qsizetype>("anchor");
        QTest::addColumn<qsizetype>("caret");
        QTest::addColumn<QString>("expected");
        const QString inserted[] = {QStringLiteral("07.03.2026"),
                                    QStringLiteral("Saturday 7 March 2026"),
                                    QStringLiteral("21.05"),
                                    QStringLiteral("21.05.03"),
                                    QStringLiteral("07.03.2026 21.05"),
                                    QStringLiteral("Saturday 7 March 2026 21.05.03")};
        // Caret between "xy" and "abcz", so the inserted text splits them.
        for (int style = ShortDate; style <= LongDateAndTime; ++style)
            QTest::addRow("%s at the caret", styleNames[style])
                << style << qsizetype(2) << qsizetype(2)
                << QString(QStringLiteral("xy") + inserted[style] + QStringLiteral("abcz"));
        QTest::newRow("at the start")
            << int(ShortTime) << qsizetype(0) << qsizetype(0) << QStringLiteral("21.05xyabcz");
        QTest::newRow("at the end")
            << int(ShortTime) << qsizetype(6) << qsizetype(6) << QStringLiteral("xyabcz21.05");
        // Anchor 2 and caret 5 select "abc". The text goes in front of "abc" and "abc" is kept;
        // the same result is expected for the backward selection that follows.
        QTest::newRow("selection made forwards")
            << int(ShortDateAndTime) << qsizetype(2) << qsizetype(5)
            << QStringLiteral("xy07.03.2026 21.05abcz");
        QTest::newRow("selection made backwards")
            << int(ShortDateAndTime) << qsizetype(5) << qsizetype(2)
            << QStringLiteral("xy07.03.2026 21.05abcz");
    }

    // Two tabs are opened so the test can check that only the last added one, the active one, is
    // changed.
    void insertion()
    {
        QFETCH(int, style);
        QFETCH(qsizetype, anchor);
        QFETCH(qsizetype, caret);
        QFETCH(QString, expected);
        tools::DateTimeInsertion insertion(
            *m_workspace, [] { return evening; }, [] { return twentyFourHour(); });
        m_workspace->AddEditorTab(QString());
        platform::RichEdit* editor = m_workspace->AddEditorTab(QString());
        editor->setText(QStringLiteral("xyabcz"));
        // Cleared so that the isModified check after the command proves the command itself set it.
        editor->setModified(false);
        // SCI_SETSEL takes the anchor first and the caret second, so swapped values give a
        // backward selection over the same range.
        editor->view()->SendScintilla(QsciScintillaBase::SCI_SETSEL,
                                      static_cast<unsigned long>(anchor), static_cast<long>(caret));
        // Checked beforehand so the canUndo check afterwards shows the insertion added no undo
        // step.
        QVERIFY(!editor->canUndo());

        (insertion.*handlers[style])();

        QCOMPARE(editor->text(), expected);
        // Expected minus the six characters of "xyabcz". For the forward selection, "xy07.03.2026
        // 21.05abcz" has 22 characters, so 16 were inserted and the caret must land at 2 + 16 =
        // 18.
        const qsizetype insertedLength = expected.size() - 6;
        // The caret ends just after the inserted text, measured from the left end of the old
        // selection in either direction.
        QCOMPARE(editor->selStart(), std::min(anchor, caret) + insertedLength);
        QCOMPARE(editor->selLength(), qsizetype(0));
        QVERIFY(!editor->canUndo());
        QVERIFY(editor->isModified());
        // The other tab stays empty.
        QCOMPARE(m_workspace->editors().first()->text(), QString());
    }
};

// Runs isolateUserFolders() before QApplication and the test object are created.
NOTELOOM_TEST_MAIN(DateTimeTest)
#include "tst_datetime.moc"
