#include "core/utils/time_ago.h"

#include <QTest>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

class TestTimeAgo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phrases_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        constexpr qint64 minute = 60, hour = 3600, day = 86400;
        QTest::newRow("30 s") << qint64(30) << u"a moment ago"_s;
        QTest::newRow("44 s") << qint64(44) << u"a moment ago"_s;
        QTest::newRow("45 s") << qint64(45) << u"a minute ago"_s;
        QTest::newRow("89 s") << qint64(89) << u"a minute ago"_s;
        QTest::newRow("90 s rounds to 2") << qint64(90) << u"2 minutes ago"_s;
        QTest::newRow("44.5 min rounds up") << 44 * minute + 30 << u"45 minutes ago"_s;
        QTest::newRow("50 min") << 50 * minute << u"about an hour ago"_s;
        QTest::newRow("90 min") << 90 * minute << u"2 hours ago"_s;
        QTest::newRow("23 h") << 23 * hour << u"23 hours ago"_s;
        QTest::newRow("24 h") << 24 * hour << u"a day ago"_s;
        QTest::newRow("3 days") << 3 * day << u"3 days ago"_s;
        QTest::newRow("45 days") << 45 * day << u"about a month ago"_s;
        QTest::newRow("100 days") << 100 * day << u"3 months ago"_s;
        QTest::newRow("400 days") << 400 * day << u"about a year ago"_s;
        QTest::newRow("1000 days") << 1000 * day << u"3 years ago"_s;
        QTest::newRow("future clock skew") << qint64(-120) << u"a moment ago"_s;
    }

    void phrases()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        const QDateTime now = QDateTime::fromString(u"2026-12-16T12:00:00Z"_s, Qt::ISODate);
        QCOMPARE(timeAgo(now.addSecs(-seconds), now), expected);
    }
};

QTEST_GUILESS_MAIN(TestTimeAgo)
#include "tst_time_ago.moc"
