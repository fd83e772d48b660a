#include "core/parse/parse_object.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using korvalen::parse::ParseObject;
using namespace Qt::StringLiterals;

using ObjectEdit = std::function<void(ParseObject &)>;
Q_DECLARE_METATYPE(ObjectEdit)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

QDateTime utc(int hour, int minute, int second = 0, int ms = 0)
{
    return {QDate(2024, 3, 1), QTime(hour, minute, second, ms), Qt::UTC};
}

// A saved review as a query with include=review.repo answers it.
// (One raw string per line: moc does not read raw strings that span lines.)
const char *const kReviewUser =
    R"({"objectId": "ru1", "createdAt": "2024-03-01T10:20:30.123Z", "updatedAt": "2024-03-01T11:00:00.000Z",)"
    R"("role": "reviewer", "rating": 4,)"
    R"("user": {"__type": "Pointer", "className": "_User", "objectId": "u1"},)"
    R"("review": {"__type": "Object", "className": "Review", "objectId": "rv1", "title": "Fix it",)"
    R"(  "createdAt": "2024-02-01T08:00:00.000Z", "updatedAt": "2024-02-01T08:00:00.000Z",)"
    R"(  "repo": {"__type": "Object", "className": "Repository", "objectId": "rp1",)"
    R"(           "url": "https://example.com/a.git"}},)"
    R"("ACL": {"role:review_rv1": {"read": true, "write": true}}})";

} // namespace

class tst_ParseObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeDate_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<QDateTime>>("expected");

        QTest::newRow("Date map") << QJsonValue(json(R"({"__type":"Date","iso":"2024-03-01T10:20:30.123Z"})"))
                                  << std::optional(utc(10, 20, 30, 123));
        QTest::newRow("plain string, as in live events")
            << QJsonValue(u"2024-03-01T10:20:30.123Z"_s) << std::optional(utc(10, 20, 30, 123));
        QTest::newRow("without milliseconds")
            << QJsonValue(u"2024-03-01T10:20:30Z"_s) << std::optional(utc(10, 20, 30));
        QTest::newRow("with an offset") << QJsonValue(u"2024-03-01T12:20:30.123+02:00"_s)
                                        << std::optional(utc(10, 20, 30, 123));
        QTest::newRow("not a date") << QJsonValue(u"yesterday"_s) << std::optional<QDateTime>();
        QTest::newRow("another type") << QJsonValue(json(R"({"__type":"File","iso":"2024-03-01T10:20:30Z"})"))
                                      << std::optional<QDateTime>();
        QTest::newRow("number") << QJsonValue(1709288430) << std::optional<QDateTime>();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << std::optional<QDateTime>();
    }

    void decodeDate()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<QDateTime>, expected);

        const auto decoded = ParseObject::decodeDate(value);
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(*decoded, *expected);
            QCOMPARE(decoded->timeSpec(), Qt::UTC);
        }
    }

    void encodeDate_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("iso");

        QTest::newRow("UTC") << utc(10, 20, 30, 123) << u"2024-03-01T10:20:30.123Z"_s;
        QTest::newRow("whole seconds keep their milliseconds") << utc(10, 20, 30) << u"2024-03-01T10:20:30.000Z"_s;
        QTest::newRow("offset becomes UTC")
            << QDateTime(QDate(2024, 3, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600) << u"2024-02-29T23:30:00.000Z"_s;
    }

    void encodeDate()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, iso);

        const QJsonObject encoded = ParseObject::encodeDate(when);
        QCOMPARE(encoded, (QJsonObject{{"__type"_L1, "Date"_L1}, {"iso"_L1, iso}}));
        QCOMPARE(ParseObject::decodeDate(encoded), std::optional(when.toUTC()));
    }

    void fromServerJson()
    {
        const ParseObject row = ParseObject::fromJson(u"ReviewUser"_s, json(kReviewUser));
        QCOMPARE(row.className(), u"ReviewUser"_s);
        QCOMPARE(row.objectId(), u"ru1"_s);
        QCOMPARE(row.createdAt(), std::optional(utc(10, 20, 30, 123)));
        QCOMPARE(row.updatedAt(), std::optional(utc(11, 0)));
        QVERIFY(!row.fields().contains("objectId"_L1));
        QVERIFY(!row.fields().contains("createdAt"_L1));
        QCOMPARE(row.value(u"role"_s), QJsonValue(u"reviewer"_s));
        QVERIFY(row.value(u"missing"_s).isUndefined());
        QVERIFY(!row.isDirty());

        const ParseObject user = row.objectAt(u"user"_s);
        QCOMPARE(user.className(), u"_User"_s);
        QCOMPARE(user.objectId(), u"u1"_s);

        const ParseObject review = row.objectAt(u"review"_s);
        QCOMPARE(review.className(), u"Review"_s);
        QCOMPARE(review.value(u"title"_s), QJsonValue(u"Fix it"_s));
        QVERIFY(!review.fields().contains("__type"_L1));
        QCOMPARE(review.objectAt(u"repo"_s).value(u"url"_s), QJsonValue(u"https://example.com/a.git"_s));
        QVERIFY(row.objectAt(u"role"_s).isNull());

        // Live events name the class in the object itself.
        QCOMPARE(ParseObject::fromJson(u"Guess"_s, json(R"({"className":"Review","objectId":"x"})")).className(),
            u"Review"_s);
    }

    void pendingChanges_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<ObjectEdit>("edit");
        QTest::addColumn<QJsonObject>("pending");

        const ParseObject repo = ParseObject::withoutData(u"Repository"_s, u"rp2"_s);

        QTest::newRow("fetched, untouched") << true << ObjectEdit([](ParseObject &) {}) << QJsonObject();
        QTest::newRow("one field") << true << ObjectEdit([](ParseObject &o) { o.set(u"role"_s, u"author"_s); })
                                   << json(R"({"role":"author"})");
        QTest::newRow("the last value counts") << true << ObjectEdit([](ParseObject &o) {
            o.set(u"rating"_s, 1);
            o.set(u"rating"_s, 2);
        }) << json(R"({"rating":2})");
        QTest::newRow("null is sent as null")
            << true << ObjectEdit([](ParseObject &o) { o.setNull(u"rating"_s); }) << json(R"({"rating":null})");
        QTest::newRow("date") << true << ObjectEdit([](ParseObject &o) { o.setDate(u"seenAt"_s, utc(9, 0)); })
                              << json(R"({"seenAt":{"__type":"Date","iso":"2024-03-01T09:00:00.000Z"}})");
        QTest::newRow("pointer") << true << ObjectEdit([repo](ParseObject &o) { o.setPointer(u"repo"_s, repo); })
                                 << json(R"({"repo":{"__type":"Pointer","className":"Repository","objectId":"rp2"}})");
        QTest::newRow("pointer to an unsaved object unsets the field")
            << true << ObjectEdit([](ParseObject &o) { o.setPointer(u"user"_s, ParseObject(u"_User"_s)); })
            << json(R"({"user":{"__op":"Delete"}})");
        QTest::newRow("new object: pointer to nothing leaves the field out") << false << ObjectEdit([](ParseObject &o) {
            o.set(u"role"_s, u"author"_s);
            o.setPointer(u"user"_s, ParseObject());
        }) << json(R"({"role":"author"})");
    }

    void pendingChanges()
    {
        QFETCH(bool, saved);
        QFETCH(ObjectEdit, edit);
        QFETCH(QJsonObject, pending);

        ParseObject object =
            saved ? ParseObject::fromJson(u"ReviewUser"_s, json(kReviewUser)) : ParseObject(u"ReviewUser"_s);
        const QJsonObject before = object.fields();
        edit(object);

        QCOMPARE(object.pendingChanges(), pending);
        QCOMPARE(object.isDirty(), !pending.isEmpty());
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            const bool unset = it.value().toObject().value("__op"_L1) == "Delete"_L1;
            QCOMPARE(object.value(it.key()), unset ? QJsonValue(QJsonValue::Undefined) : it.value());
        }
        // Whatever was not touched stays as fetched.
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!pending.contains(it.key())) {
                QCOMPARE(object.value(it.key()), it.value());
            }
        }
    }

    void nullIsNotPresent()
    {
        ParseObject object(u"UserRepository"_s);
        object.setNull(u"lastOpenedAt"_s);
        QVERIFY(object.value(u"lastOpenedAt"_s).isNull());
        QVERIFY(!object.has(u"lastOpenedAt"_s));
        QVERIFY(!object.dateAt(u"lastOpenedAt"_s));
        object.setDate(u"lastOpenedAt"_s, utc(8, 0));
        QVERIFY(object.has(u"lastOpenedAt"_s));
        QCOMPARE(object.dateAt(u"lastOpenedAt"_s), std::optional(utc(8, 0)));
    }

    void copiesShareOneObject()
    {
        ParseObject review(u"Review"_s);
        const ParseObject copy = review; // NOLINT(performance-unnecessary-copy-initialization)
        review.set(u"title"_s, u"Shared"_s);
        QVERIFY(copy.sameObject(review));
        QCOMPARE(copy.value(u"title"_s), QJsonValue(u"Shared"_s));
        QVERIFY(copy.isDirty());

        review.applyServerData(json(R"({"objectId":"rv9","createdAt":"2024-03-01T10:00:00.000Z"})"));
        QCOMPARE(copy.objectId(), u"rv9"_s);
        QCOMPARE(copy.createdAt(), std::optional(utc(10, 0)));
        QCOMPARE(copy.updatedAt(), copy.createdAt()); // a create answer has no updatedAt of its own
        QVERIFY(!copy.isDirty());

        const ParseObject other = ParseObject::fromJson(u"Review"_s, review.toJson());
        QVERIFY(!other.sameObject(review));
        QCOMPARE(other.objectId(), u"rv9"_s);
    }

    void applyServerDataKeepsLaterChanges()
    {
        ParseObject review = ParseObject::fromJson(u"Review"_s, json(R"({"objectId":"rv1","title":"A"})"));
        review.set(u"title"_s, u"B"_s);
        review.set(u"rating"_s, 3);
        const QJsonObject sent = review.pendingChanges();
        // While the save is on its way:
        review.set(u"rating"_s, 5);
        review.set(u"state"_s, u"open"_s);

        // The server also reports what its triggers changed.
        review.applyServerData(json(R"({"updatedAt":"2024-03-01T12:00:00.000Z","repo":{"__type":"Pointer",)"
                                    R"("className":"Repository","objectId":"rp1"},"rating":3})"),
            sent);
        QCOMPARE(review.updatedAt(), std::optional(utc(12, 0)));
        QCOMPARE(review.pendingChanges(), json(R"({"rating":5,"state":"open"})"));
        QCOMPARE(review.value(u"rating"_s), QJsonValue(5));
        QCOMPARE(review.value(u"title"_s), QJsonValue(u"B"_s));
        QCOMPARE(review.objectAt(u"repo"_s).objectId(), u"rp1"_s);
    }

    void toJsonRoundTrip()
    {
        const ParseObject row = ParseObject::fromJson(u"ReviewUser"_s, json(kReviewUser));
        const ParseObject copy = ParseObject::fromJson(QString(), row.toJson());
        QCOMPARE(copy.className(), row.className());
        QCOMPARE(copy.objectId(), row.objectId());
        QCOMPARE(copy.createdAt(), row.createdAt());
        QCOMPARE(copy.updatedAt(), row.updatedAt());
        QCOMPARE(copy.fields(), row.fields());
        QCOMPARE(row.toPointer(), json(R"({"__type":"Pointer","className":"ReviewUser","objectId":"ru1"})"));
    }

    void nullHandle()
    {
        ParseObject none;
        QVERIFY(none.isNull());
        QVERIFY(none.objectId().isEmpty());
        QVERIFY(none.value(u"title"_s).isUndefined());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"set .*title.* on a null object"_s));
        none.set(u"title"_s, u"x"_s);
        QVERIFY(!none.isDirty());
    }
};

QTEST_GUILESS_MAIN(tst_ParseObject)
#include "tst_parse_object.moc"
