/*
 * ParseRecord's getters look a key up in the held object, treat missing and null alike as absent,
 * and check the JSON type before converting. A value of the wrong type throws RecordFieldError,
 * whose text from describe names the class, the key and the problem. The setters for optional
 * values pass none to setNull instead of set.
 */
#include "core/models/parse_record.h"

#include <QJsonObject>

#include <cmath>

namespace korvalen {

namespace {

const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return "a boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a text";
    case QJsonValue::Array:
        return "a list";
    case QJsonValue::Object:
        return "an object";
    default:
        return "nothing";
    }
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

ParseRecord::ParseRecord(parse::ParseObject object) : m_object(std::move(object)) { }

// For example "Notification.isRead holds a text where a boolean belongs".
std::string ParseRecord::describe(const QString &key, const std::string &problem) const
{
    return m_object.className().toStdString() + "." + key.toStdString() + " holds " + problem;
}

QString ParseRecord::string(const QString &key) const
{
    // Only absence becomes ""; a number stored under the key still throws through optionalString.
    return optionalString(key).value_or(QString());
}

std::optional<QString> ParseRecord::optionalString(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        throw RecordFieldError(describe(key, std::string(typeName(value)) + " where a text belongs"));
    return value.toString();
}

std::optional<double> ParseRecord::optionalNumber(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        throw RecordFieldError(describe(key, std::string(typeName(value)) + " where a number belongs"));
    return value.toDouble();
}

std::optional<int> ParseRecord::optionalInt(const QString &key) const
{
    const auto number = optionalNumber(key);
    if (!number)
        return std::nullopt;
    // Truncates toward zero, so 3.9 reads as 3 and -3.9 as -3. NaN, infinities and anything whose
    // magnitude exceeds 2147483647, including -2147483648, throw.
    if (!std::isfinite(*number) || std::abs(*number) > 2147483647.0)
        throw RecordFieldError(describe(key, "a number out of range"));
    return static_cast<int>(std::trunc(*number));
}

bool ParseRecord::boolean(const QString &key, bool fallback) const
{
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value))
        return fallback;
    if (!value.isBool())
        throw RecordFieldError(describe(key, std::string(typeName(value)) + " where a boolean belongs"));
    return value.toBool();
}

std::optional<QDateTime> ParseRecord::date(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    // Decoding is left to ParseObject::decodeDate; any present value it cannot turn into a date
    // throws, whatever its JSON type.
    const auto when = parse::ParseObject::decodeDate(value);
    if (!when)
        throw RecordFieldError(describe(key, std::string(typeName(value)) + " where a date belongs"));
    return when;
}

parse::ParseObject ParseRecord::pointer(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value))
        return {};
    if (!value.isObject())
        throw RecordFieldError(describe(key, std::string(typeName(value)) + " where a pointer belongs"));
    // The type is checked first; the handle itself comes from objectAt on the key.
    return m_object.objectAt(key);
}

std::optional<QUrl> ParseRecord::fileUrl(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    // toObject gives an empty object for a non-object, so building `file` first is harmless. The
    // isObject test decides, and the object must also carry "__type" equal to "File".
    const QJsonObject file = value.toObject();
    if (!value.isObject() || file.value(u"__type").toString() != u"File")
        throw RecordFieldError(describe(key, std::string(typeName(value)) + " where a file belongs"));
    const QString url = file.value(u"url").toString();
    // A file object whose "url" is missing, not a string or empty reads as none, not as an error.
    if (url.isEmpty())
        return std::nullopt;
    return QUrl(url);
}

void ParseRecord::setOptionalInt(const QString &key, std::optional<int> value)
{
    if (value)
        m_object.set(key, *value);
    else
        m_object.setNull(key);
}

void ParseRecord::setOptionalNumber(const QString &key, std::optional<double> value)
{
    if (value)
        m_object.set(key, *value);
    else
        m_object.setNull(key);
}

void ParseRecord::setOptionalString(const QString &key, const std::optional<QString> &value)
{
    if (value)
        m_object.set(key, *value);
    else
        m_object.setNull(key);
}

} // namespace korvalen
