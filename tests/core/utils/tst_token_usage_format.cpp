#include "core/utils/token_usage_format.h"

#include <QTest>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

class TestTokenUsageFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatTokenCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << u"0"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        QTest::newRow("1000") << qint64(1000) << u"1K"_s;
        QTest::newRow("1234") << qint64(1234) << u"1.2K"_s;
        QTest::newRow("1500") << qint64(1500) << u"1.5K"_s;
        QTest::newRow("999999") << qint64(999999) << u"1000.0K"_s;
        QTest::newRow("1000000") << qint64(1000000) << u"1M"_s;
        QTest::newRow("2500000") << qint64(2500000) << u"2.5M"_s;
        QTest::newRow("beyond 32 bits") << qint64(5000000000) << u"5000M"_s;
    }

    void formatTokenCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(korvalen::formatTokenCount(count), expected);
    }

    void weekStartsMondayMidnight_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("monday");
        // 2026-12-14 is a Monday.
        QTest::newRow("Monday just after midnight") << QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)) << QDate(2026, 12, 14);
        QTest::newRow("Monday morning") << QDateTime(QDate(2026, 12, 14), QTime(8, 30)) << QDate(2026, 12, 14);
        QTest::newRow("Wednesday") << QDateTime(QDate(2026, 12, 16), QTime(12, 0)) << QDate(2026, 12, 14);
        QTest::newRow("Sunday evening") << QDateTime(QDate(2026, 12, 20), QTime(23, 59)) << QDate(2026, 12, 14);
        QTest::newRow("across a month and year") << QDateTime(QDate(2027, 1, 2), QTime(10, 0)) << QDate(2026, 12, 28);
    }

    void weekStartsMondayMidnight()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, monday);
        QCOMPARE(startOfUsageWeek(now), monday.startOfDay());
    }
};

QTEST_GUILESS_MAIN(TestTokenUsageFormat)
#include "tst_token_usage_format.moc"
