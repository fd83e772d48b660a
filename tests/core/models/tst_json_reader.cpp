/*
 * Tests the shared json helpers that read typed values out of a QJsonObject by running each row's
 * getter on a parsed document and checking either the returned value or the ModelReadError
 * message. Getters are stored as std::function columns, so one test body covers strings, integers,
 * bools, objects and dates. Optional readers are turned into JSON null when empty, so every result
 * compares as a QJsonValue. Error messages name the dotted key path, the expected kind and what
 * was found.
 */
#include "core/models/json_reader.h"
#include "model_test_support.h"

#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

namespace {

using Get = std::function<QJsonValue(const QJsonObject &)>;

// Wraps QJsonDocument::fromJson; every row passes an object literal, so the top-level object is
// taken directly.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The rules every platform reader relies on, checked once here rather than per reader.
class TestJsonReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOrFails_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<Get>("get");
        QTest::addColumn<QJsonValue>("expected");
        QTest::addColumn<QString>("error");

        // A success row carries a null QString as its error, and a failure row carries an empty
        // QJsonValue as its value; readsOrFails tells the two apart by whether the error is null.
        const auto value = [](const char *tag, const char *json, Get get, const QJsonValue &expected) {
            QTest::newRow(tag) << parsed(json) << std::move(get) << expected << QString();
        };
        const auto failure = [](const char *tag, const char *json, Get get, const QString &error) {
            QTest::newRow(tag) << parsed(json) << std::move(get) << QJsonValue() << error;
        };
        // The key list {"a", "b"} walks into object a and reads b, which is why the messages show
        // the path as "a.b".
        const Get requiredString = [](const QJsonObject &j) { return json::requiredString(j, {"a", "b"}); };
        const Get requiredInteger = [](const QJsonObject &j) { return json::requiredInteger(j, "n"); };
        const Get requiredInt = [](const QJsonObject &j) { return json::requiredInt(j, "n"); };
        const Get requiredObject = [](const QJsonObject &j) { return json::requiredObject(j, "a"); };
        const Get optionalString = [](const QJsonObject &j) {
            return model_test::orNull(json::optionalString(j, {"a", "b"}));
        };
        // An unset flag becomes JSON null so it cannot be confused with a stored false, which the
        // "optional bool" row expects.
        const Get optionalBool = [](const QJsonObject &j) {
            const std::optional<bool> flag = json::optionalBool(j, "f");
            return flag ? QJsonValue(*flag) : QJsonValue(QJsonValue::Null);
        };
        const Get optionalDate = [](const QJsonObject &j) { return model_test::orNull(json::optionalDate(j, "d")); };

        value("required string", R"({"a": {"b": "x"}})", requiredString, u"x"_s);
        failure("required string missing", R"({"a": {}})", requiredString,
            uR"(key "a.b": expected a string, found nothing)"_s);
        failure("required string null", R"({"a": {"b": null}})", requiredString,
            uR"(key "a.b": expected a string, found null)"_s);
        failure("required string under a missing object", R"({})", requiredString,
            uR"(key "a.b": expected a string, found nothing)"_s);
        failure("required string is a number", R"({"a": {"b": 1}})", requiredString,
            uR"(key "a.b": expected a string, found a number)"_s);
        // 3000000000 exceeds the 32-bit maximum of 2147483647, so requiredInteger must return it
        // whole, while requiredInt rejects the same value further down.
        value("integer beyond 32 bits", R"({"n": 3000000000})", requiredInteger, 3000000000LL);
        // Both 4.5 and the text "42" are refused: an integer must be a JSON number with no
        // fraction, and text is not converted.
        failure("integer with a fraction", R"({"n": 4.5})", requiredInteger,
            uR"(key "n": expected an integer, found a number)"_s);
        failure(
            "integer as text", R"({"n": "42"})", requiredInteger, uR"(key "n": expected an integer, found a string)"_s);
        value("int", R"({"n": -7})", requiredInt, -7);
        failure("int beyond 32 bits", R"({"n": 3000000000})", requiredInt,
            uR"(key "n": expected a 32-bit integer, found a number)"_s);
        failure("required object is a list", R"({"a": []})", requiredObject,
            uR"(key "a": expected an object, found an array)"_s);
        value("optional string", R"({"a": {"b": "x"}})", optionalString, u"x"_s);
        value("optional string missing", R"({"a": {}})", optionalString, QJsonValue::Null);
        value("optional string null", R"({"a": {"b": null}})", optionalString, QJsonValue::Null);
        // Optional reads treat a missing or null object on the way like a missing leaf, but a
        // non-object on the way, as in the row with "a": "x", still fails and names only the key
        // reached.
        value("optional string under a null object", R"({"a": null})", optionalString, QJsonValue::Null);
        value("optional string under a missing object", R"({})", optionalString, QJsonValue::Null);
        failure("optional string is a bool", R"({"a": {"b": true}})", optionalString,
            uR"(key "a.b": expected a string, found a bool)"_s);
        failure("object on the way is text", R"({"a": "x"})", optionalString,
            uR"(key "a": expected an object, found a string)"_s);
        value("optional bool", R"({"f": false})", optionalBool, false);
        failure("optional bool as text", R"({"f": "true"})", optionalBool,
            uR"(key "f": expected a bool, found a string)"_s);
        // Dates come back normalized to UTC with millisecond precision: 01:15:30+02:00 gives
        // 23:15:30 the day before, 22:00-05:30 gives 03:30 the next day, and .263237 is cut to
        // .263.
        value("date in UTC", R"({"d": "2024-03-05T10:15:30Z"})", optionalDate, u"2024-03-05T10:15:30.000Z"_s);
        value("date east of UTC", R"({"d": "2024-03-05T01:15:30+02:00"})", optionalDate, u"2024-03-04T23:15:30.000Z"_s);
        value("date west of UTC, half hour", R"({"d": "2024-03-05T22:00:00-05:30"})", optionalDate,
            u"2024-03-06T03:30:00.000Z"_s);
        value("date offset without colon", R"({"d": "2024-03-05T10:15:30+0100"})", optionalDate,
            u"2024-03-05T09:15:30.000Z"_s);
        value("date with microseconds", R"({"d": "2024-03-05T10:15:30.263237+00:00"})", optionalDate,
            u"2024-03-05T10:15:30.263Z"_s);
        value("date missing", R"({})", optionalDate, QJsonValue::Null);
        value("date null", R"({"d": null})", optionalDate, QJsonValue::Null);
        // A date failure quotes the bad text when the value was a string, even an empty one, and
        // otherwise names the value's JSON kind.
        failure("date malformed", R"({"d": "yesterday"})", optionalDate,
            uR"(key "d": expected an ISO-8601 date, found "yesterday")"_s);
        failure("date empty", R"({"d": ""})", optionalDate, uR"(key "d": expected an ISO-8601 date, found "")"_s);
        failure("date out of range", R"({"d": "2024-13-01T00:00:00Z"})", optionalDate,
            uR"(key "d": expected an ISO-8601 date, found "2024-13-01T00:00:00Z")"_s);
        failure("date as a number", R"({"d": 1709633730})", optionalDate,
            uR"(key "d": expected an ISO-8601 date, found a number)"_s);
    }

    void readsOrFails()
    {
        QFETCH(QJsonObject, json);
        QFETCH(Get, get);
        QFETCH(QJsonValue, expected);
        QFETCH(QString, error);

        // If a row expected an error but the read returned, QVERIFY2 fails; if a row expected
        // success but the read threw, the caught message is compared against the row's null error
        // and fails.
        try {
            const QJsonValue actual = get(json);
            QVERIFY2(error.isNull(), "read succeeded");
            QCOMPARE(actual, expected);
        } catch (const ModelReadError &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), error);
        }
    }

    // orUnknown substitutes "Unknown" only for an absent value; an empty string passes through
    // unchanged.
    void unknownAuthor()
    {
        QCOMPARE(json::orUnknown(std::nullopt), u"Unknown"_s);
        QCOMPARE(json::orUnknown(u""_s), u""_s);
        QCOMPARE(json::orUnknown(u"octocat"_s), u"octocat"_s);
    }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
