#include "core/parse/parse_query.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include <functional>

using korvalen::parse::ParseObject;
using korvalen::parse::ParseQuery;
using namespace Qt::StringLiterals;

using QueryEdit = std::function<void(ParseQuery &)>;
Q_DECLARE_METATYPE(QueryEdit)

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

QDateTime utc(int hour, int minute)
{
    return {QDate(2024, 3, 1), QTime(hour, minute), Qt::UTC};
}

// Decodes a query string as the server's parser does: "+" is a space, then percent-decoding.
QString serverSideValue(const QByteArray &encodedQuery, const QByteArray &key)
{
    for (const QByteArray &pair : encodedQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (pair.left(eq) == key) {
            QByteArray value = pair.mid(eq + 1);
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    return {};
}

} // namespace

class tst_ParseQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void urlQuery_data()
    {
        QTest::addColumn<QueryEdit>("edit");
        QTest::addColumn<QJsonObject>("where"); // empty: no "where" item
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("limit");

        const ParseObject repo = ParseObject::withoutData(u"Repository"_s, u"r1"_s);
        const auto pointer = R"({"__type":"Pointer","className":"Repository","objectId":"r1"})";

        QTest::newRow("nothing") << QueryEdit([](ParseQuery &) {}) << QJsonObject() << QString() << QString()
                                 << QString();
        QTest::newRow("equalTo") << QueryEdit([](ParseQuery &q) { q.equalTo(u"state"_s, u"open"_s); })
                                 << json(R"({"state":"open"})") << QString() << QString() << QString();
        QTest::newRow("equalTo pointer") << QueryEdit([repo](ParseQuery &q) { q.equalTo(u"repo"_s, repo); })
                                         << json(QByteArray(R"({"repo":)") + pointer + "}") << QString() << QString()
                                         << QString();
        QTest::newRow("notEqualTo") << QueryEdit([](ParseQuery &q) { q.notEqualTo(u"state"_s, u"closed"_s); })
                                    << json(R"({"state":{"$ne":"closed"}})") << QString() << QString() << QString();
        QTest::newRow("notEqualTo pointer")
            << QueryEdit([repo](ParseQuery &q) { q.notEqualTo(u"repo"_s, repo); })
            << json(QByteArray(R"({"repo":{"$ne":)") + pointer + "}}") << QString() << QString() << QString();
        QTest::newRow("containedIn") << QueryEdit([](ParseQuery &q) {
            q.containedIn(u"state"_s, {u"open"_s, u"draft"_s});
        }) << json(R"({"state":{"$in":["open","draft"]}})")
                                     << QString() << QString() << QString();
        QTest::newRow("exists") << QueryEdit([](ParseQuery &q) { q.exists(u"rating"_s); })
                                << json(R"({"rating":{"$exists":true}})") << QString() << QString() << QString();
        QTest::newRow("doesNotExist") << QueryEdit([](ParseQuery &q) { q.doesNotExist(u"rating"_s); })
                                      << json(R"({"rating":{"$exists":false}})") << QString() << QString() << QString();
        QTest::newRow("date range on one key")
            << QueryEdit([](ParseQuery &q) {
                   q.greaterThanOrEqualTo(u"createdAt"_s, utc(10, 0)).lessThan(u"createdAt"_s, utc(11, 30));
               })
            << json(R"({"createdAt":{"$gte":{"__type":"Date","iso":"2024-03-01T10:00:00.000Z"},)"
                    R"("$lt":{"__type":"Date","iso":"2024-03-01T11:30:00.000Z"}}})")
            << QString() << QString() << QString();
        QTest::newRow("dates leave the caller's zone for UTC") << QueryEdit([](ParseQuery &q) {
            q.lessThan(u"lastOpenedAt"_s, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 5), Qt::OffsetFromUTC, 7200));
        }) << json(R"({"lastOpenedAt":{"$lt":{"__type":"Date","iso":"2024-03-01T10:00:00.005Z"}}})")
                                                               << QString() << QString() << QString();
        QTest::newRow("equalTo replaces an operator")
            << QueryEdit([](ParseQuery &q) { q.notEqualTo(u"state"_s, u"x"_s).equalTo(u"state"_s, u"y"_s); })
            << json(R"({"state":"y"})") << QString() << QString() << QString();
        QTest::newRow("an operator replaces equalTo")
            << QueryEdit([](ParseQuery &q) { q.equalTo(u"state"_s, u"y"_s).exists(u"state"_s); })
            << json(R"({"state":{"$exists":true}})") << QString() << QString() << QString();
        QTest::newRow("constraints on several keys")
            << QueryEdit([repo](ParseQuery &q) { q.equalTo(u"repo"_s, repo).doesNotExist(u"rating"_s); })
            << json(QByteArray(R"({"repo":)") + pointer + R"(,"rating":{"$exists":false}})") << QString() << QString()
            << QString();
        QTest::newRow("include, dotted, once each")
            << QueryEdit([](ParseQuery &q) { q.include(u"review.repo"_s).include(u"user"_s).include(u"user"_s); })
            << QJsonObject() << u"review.repo,user"_s << QString() << QString();
        QTest::newRow("order in call order")
            << QueryEdit([](ParseQuery &q) { q.ascending(u"name"_s).descending(u"createdAt"_s); }) << QJsonObject()
            << QString() << u"name,-createdAt"_s << QString();
        QTest::newRow("limit") << QueryEdit([](ParseQuery &q) { q.limit(25); }) << QJsonObject() << QString()
                               << QString() << u"25"_s;
        QTest::newRow("limit zero is a limit")
            << QueryEdit([](ParseQuery &q) { q.limit(0); }) << QJsonObject() << QString() << QString() << u"0"_s;
    }

    void urlQuery()
    {
        QFETCH(QueryEdit, edit);
        QFETCH(QJsonObject, where);
        QFETCH(QString, include);
        QFETCH(QString, order);
        QFETCH(QString, limit);

        ParseQuery query(u"Review"_s);
        edit(query);
        QCOMPARE(query.className(), u"Review"_s);
        QCOMPARE(query.where(), where);

        const QUrlQuery items = query.toUrlQuery();
        const auto item = [&](const QString &key) { return items.queryItemValue(key, QUrl::FullyDecoded); };
        QCOMPARE(items.hasQueryItem(u"where"_s), !where.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(item(u"where"_s).toUtf8()).object(), where);
        QCOMPARE(items.hasQueryItem(u"include"_s), !include.isEmpty());
        QCOMPARE(item(u"include"_s), include);
        QCOMPARE(items.hasQueryItem(u"order"_s), !order.isEmpty());
        QCOMPARE(item(u"order"_s), order);
        QCOMPARE(items.hasQueryItem(u"limit"_s), !limit.isEmpty());
        QCOMPARE(item(u"limit"_s), limit);
    }

    void valuesSurviveTheServersDecoding_data()
    {
        QTest::addColumn<QString>("value");

        QTest::newRow("plus") << u"a+b@example.com"_s;
        QTest::newRow("ampersand and equals") << u"x&limit=1"_s;
        QTest::newRow("hash") << u"#42"_s;
        QTest::newRow("percent sequence") << u"100%41"_s;
        QTest::newRow("space") << u"two words"_s;
        QTest::newRow("non-ASCII") << u"Grüße, 東京"_s;
    }

    void valuesSurviveTheServersDecoding()
    {
        QFETCH(QString, value);

        ParseQuery query(u"Review"_s);
        query.equalTo(u"title"_s, value);
        QUrl url(u"http://127.0.0.1:1337/parse/classes/Review"_s);
        url.setQuery(query.toUrlQuery());

        const QString where = serverSideValue(url.query(QUrl::FullyEncoded).toLatin1(), "where");
        QCOMPARE(QJsonDocument::fromJson(where.toUtf8()).object().value("title"_L1).toString(), value);
    }
};

QTEST_GUILESS_MAIN(tst_ParseQuery)
#include "tst_parse_query.moc"
