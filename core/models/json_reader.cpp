/*
 * Shared readers turn one value inside a platform answer into a C++ type. valueAt walks a Path
 * through nested objects to the leaf. An as* converter then checks the leaf's JSON type and either
 * returns it or throws ModelReadError through fail, whose message names the dotted key path. The
 * required* readers hand the leaf straight to the converter, so a missing key fails with "found
 * nothing" or "found null". The optional* readers go through the optional template, which turns an
 * absent leaf into none before any conversion.
 */
#include "core/models/json_reader.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace korvalen::json {

namespace {

// Undefined falls out of the switch into "nothing": it is what a missing key reads as, so it ends
// messages such as `key "id": expected an integer, found nothing`.
QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return u"a bool"_s;
    case QJsonValue::Double:
        return u"a number"_s;
    case QJsonValue::String:
        return u"a string"_s;
    case QJsonValue::Array:
        return u"an array"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}

[[noreturn]] void fail(const QString &key, const char *expected, const QString &found)
{
    const QString message = u"key \"%1\": expected %2, found %3"_s.arg(key, QLatin1StringView(expected), found);
    throw ModelReadError(message.toStdString());
}

[[noreturn]] void fail(const Path &path, const char *expected, const QJsonValue &found)
{
    fail(path.text(), expected, describe(found));
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Undefined when an object on the way is absent; an intermediate that is not an object fails.
QJsonValue valueAt(const QJsonObject &object, const Path &path)
{
    const auto &keys = path.keys();
    QJsonObject current = object;
    // Stops one short of the last key. For {"commit", "author", "name"} it steps into "commit" and
    // "author" only. If "author" holds a string, the failure names "commit.author" through text(i
    // + 1), not the full path.
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        const QJsonValue step = current.value(keys[i]);
        if (isAbsent(step))
            return QJsonValue::Undefined;
        if (!step.isObject())
            fail(path.text(i + 1), "an object", describe(step));
        current = step.toObject();
    }
    return current.value(keys.last());
}

QString asString(const QJsonValue &value, const Path &path)
{
    if (!value.isString())
        fail(path, "a string", value);
    return value.toString();
}

qint64 asInteger(const QJsonValue &value, const Path &path)
{
    // toInteger() answers 0 for a fraction or an out-of-range number, which the comparison catches.
    const qint64 integer = value.toInteger();
    if (!value.isDouble() || static_cast<double>(integer) != value.toDouble())
        fail(path, "an integer", value);
    return integer;
}

int asInt(const QJsonValue &value, const Path &path)
{
    const qint64 integer = asInteger(value, path);
    // An integer that fits qint64 can still fail here: 3000000000 passes asInteger but is rejected
    // as "a 32-bit integer".
    if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max())
        fail(path, "a 32-bit integer", value);
    return static_cast<int>(integer);
}

bool asBool(const QJsonValue &value, const Path &path)
{
    if (!value.isBool())
        fail(path, "a bool", value);
    return value.toBool();
}

QJsonObject asObject(const QJsonValue &value, const Path &path)
{
    if (!value.isObject())
        fail(path, "an object", value);
    return value.toObject();
}

QDateTime asDate(const QJsonValue &value, const Path &path)
{
    if (!value.isString())
        fail(path, "an ISO-8601 date", value);
    const QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        fail(path.text(), "an ISO-8601 date", u"\"%1\""_s.arg(value.toString()));
    // An offset in the text is applied before conversion, so "+02:00" yields an instant two hours
    // earlier in UTC; callers compare instants regardless of the sender's zone.
    return when.toUTC();
}

// The return type is taken from what the converter returns for this path. An absent leaf returns
// none without calling the converter, so a null counts as missing, never as a type error.
template<typename Convert>
auto optional(const QJsonObject &object, const Path &path, Convert convert)
    -> std::optional<decltype(convert(QJsonValue(), path))>
{
    const QJsonValue value = valueAt(object, path);
    if (isAbsent(value))
        return std::nullopt;
    return convert(value, path);
}

} // namespace

Path::Path(std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        m_keys.append(QLatin1StringView(key));
    // valueAt reads keys.last(), which needs at least one key.
    Q_ASSERT(!m_keys.isEmpty());
}

QString Path::text(qsizetype count) const
{
    QString joined;
    // A negative count means every key; a larger count is clamped. For {"commit", "author"},
    // text(1) is "commit" and text(5) is "commit.author".
    const qsizetype end = count < 0 ? m_keys.size() : qMin(count, m_keys.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (i > 0)
            joined += u'.';
        joined += m_keys[i];
    }
    return joined;
}

QString requiredString(const QJsonObject &object, const Path &path)
{
    return asString(valueAt(object, path), path);
}

qint64 requiredInteger(const QJsonObject &object, const Path &path)
{
    return asInteger(valueAt(object, path), path);
}

int requiredInt(const QJsonObject &object, const Path &path)
{
    return asInt(valueAt(object, path), path);
}

QJsonObject requiredObject(const QJsonObject &object, const Path &path)
{
    return asObject(valueAt(object, path), path);
}

std::optional<QString> optionalString(const QJsonObject &object, const Path &path)
{
    return optional(object, path, asString);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const Path &path)
{
    return optional(object, path, asInteger);
}

std::optional<int> optionalInt(const QJsonObject &object, const Path &path)
{
    return optional(object, path, asInt);
}

std::optional<bool> optionalBool(const QJsonObject &object, const Path &path)
{
    return optional(object, path, asBool);
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const Path &path)
{
    return optional(object, path, asObject);
}

std::optional<QDateTime> optionalDate(const QJsonObject &object, const Path &path)
{
    return optional(object, path, asDate);
}

QString orUnknown(const std::optional<QString> &author)
{
    return author.value_or(u"Unknown"_s);
}

} // namespace korvalen::json
