/*
 * Checks that DateFormatter renders one instant as a date and as a date-time after shifting it
 * into a fixed-offset zone and naming the month through the given locale. Each data row supplies
 * an ISO instant, a locale, an offset in seconds and both expected strings, and formats parses the
 * instant and compares both formatter results against them.
 */
#include "core/utils/date_formatter.h"

#include <QTest>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

class TestDateFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin both layouts: the short date puts the month before the day, the date-time puts
    // the day first with a 24-hour clock, and neither pads a single-digit day.
    void formats_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");

        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("no leading zero on the day")
            << u"2024-03-05T09:07:00Z"_s << english << 0 << u"Mar 5, 2024"_s << u"5 Mar 2024 09:07"_s;
        QTest::newRow("24-hour clock") << u"2024-11-23T21:45:00Z"_s << english << 0 << u"Nov 23, 2024"_s
                                       << u"23 Nov 2024 21:45"_s;
        // Offset 3600 moves 23:30Z to 00:30 on 6 March, so the day rolls over; the next row's -5 *
        // 3600 moves 02:00Z on 1 January back to 21:00 on 31 December 2023, crossing the year.
        QTest::newRow("east of UTC, next day")
            << u"2024-03-05T23:30:00Z"_s << english << 3600 << u"Mar 6, 2024"_s << u"6 Mar 2024 00:30"_s;
        QTest::newRow("west of UTC, previous year")
            << u"2024-01-01T02:00:00Z"_s << english << -5 * 3600 << u"Dec 31, 2023"_s << u"31 Dec 2023 21:00"_s;
        QTest::newRow("month names from the locale")
            << u"2024-03-05T09:07:00Z"_s << german << 0 << u"März 5, 2024"_s << u"5 März 2024 09:07"_s;
    }

    void formats()
    {
        QFETCH(QString, instant);
        QFETCH(QLocale, locale);
        QFETCH(int, offsetSeconds);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);

        const QDateTime when = QDateTime::fromString(instant, Qt::ISODate);
        // A QTimeZone built from seconds is a fixed offset from UTC with no daylight-saving rules,
        // so each row's shift is exact.
        const QTimeZone zone(offsetSeconds);
        QCOMPARE(DateFormatter::formatDate(when, locale, zone), date);
        QCOMPARE(DateFormatter::formatDateTime(when, locale, zone), dateTime);
    }
};

QTEST_GUILESS_MAIN(TestDateFormatter)
#include "tst_date_formatter.moc"
