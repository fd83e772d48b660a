#include "core/parse/parse_object.h"

#include "core/parse/parse_logging.h"

namespace korvalen::parse {

using namespace Qt::StringLiterals;

namespace {

const auto kObjectId = u"objectId"_s;
const auto kCreatedAt = u"createdAt"_s;
const auto kUpdatedAt = u"updatedAt"_s;
const auto kClassName = u"className"_s;
const auto kType = u"__type"_s;

bool isReserved(const QString &key)
{
    return key == kObjectId || key == kCreatedAt || key == kUpdatedAt || key == kClassName || key == kType;
}

bool isDeleteOp(const QJsonValue &value)
{
    return value.toObject().value("__op"_L1).toString() == "Delete"_L1;
}

} // namespace

struct ParseObject::Data
{
    QString className;
    QString objectId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QJsonObject fields; // as last known, local changes included
    QJsonObject pending; // what the next save sends
};

ParseObject::ParseObject() = default;

ParseObject::ParseObject(const QString &className)
    : d(std::make_shared<Data>())
{
    d->className = className;
}

ParseObject ParseObject::fromJson(const QString &className, const QJsonObject &json)
{
    ParseObject object(json.value(kClassName).toString(className));
    object.d->objectId = json.value(kObjectId).toString();
    object.d->createdAt = decodeDate(json.value(kCreatedAt));
    object.d->updatedAt = decodeDate(json.value(kUpdatedAt));
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!isReserved(it.key())) {
            object.d->fields.insert(it.key(), it.value());
        }
    }
    return object;
}

ParseObject ParseObject::withoutData(const QString &className, const QString &objectId)
{
    ParseObject object(className);
    object.d->objectId = objectId;
    return object;
}

QString ParseObject::className() const
{
    return d ? d->className : QString();
}

QString ParseObject::objectId() const
{
    return d ? d->objectId : QString();
}

std::optional<QDateTime> ParseObject::createdAt() const
{
    return d ? d->createdAt : std::nullopt;
}

std::optional<QDateTime> ParseObject::updatedAt() const
{
    return d ? d->updatedAt : std::nullopt;
}

QJsonValue ParseObject::value(const QString &key) const
{
    return d ? d->fields.value(key) : QJsonValue(QJsonValue::Undefined);
}

bool ParseObject::has(const QString &key) const
{
    const QJsonValue v = value(key);
    return !v.isUndefined() && !v.isNull();
}

QJsonObject ParseObject::fields() const
{
    return d ? d->fields : QJsonObject();
}

void ParseObject::set(const QString &key, const QJsonValue &value)
{
    if (!d) {
        qCWarning(lcParse) << "set" << key << "on a null object ignored";
        return;
    }
    d->fields.insert(key, value);
    d->pending.insert(key, value);
}

void ParseObject::setNull(const QString &key)
{
    set(key, QJsonValue::Null);
}

void ParseObject::setPointer(const QString &key, const ParseObject &target)
{
    if (!target.objectId().isEmpty()) {
        set(key, target.toPointer());
        return;
    }
    if (!d) {
        return;
    }
    d->fields.remove(key);
    // A new object simply leaves the field out; a saved one has to be told to drop it.
    if (d->objectId.isEmpty()) {
        d->pending.remove(key);
    } else {
        d->pending.insert(key, QJsonObject{{"__op"_L1, "Delete"_L1}});
    }
}

void ParseObject::setDate(const QString &key, const QDateTime &when)
{
    set(key, encodeDate(when));
}

ParseObject ParseObject::objectAt(const QString &key) const
{
    const QJsonObject target = value(key).toObject();
    const QString type = target.value(kType).toString();
    if (type != "Pointer"_L1 && type != "Object"_L1) {
        return {};
    }
    return fromJson(QString(), target);
}

std::optional<QDateTime> ParseObject::dateAt(const QString &key) const
{
    return decodeDate(value(key));
}

QJsonObject ParseObject::toPointer() const
{
    return {{kType, "Pointer"_L1}, {kClassName, className()}, {kObjectId, objectId()}};
}

QJsonObject ParseObject::pendingChanges() const
{
    return d ? d->pending : QJsonObject();
}

bool ParseObject::isDirty() const
{
    return d && !d->pending.isEmpty();
}

QJsonObject ParseObject::toJson() const
{
    if (!d) {
        return {};
    }
    QJsonObject json = d->fields;
    json.insert(kClassName, d->className);
    if (!d->objectId.isEmpty()) {
        json.insert(kObjectId, d->objectId);
    }
    if (d->createdAt) {
        json.insert(kCreatedAt, d->createdAt->toUTC().toString(Qt::ISODateWithMs));
    }
    if (d->updatedAt) {
        json.insert(kUpdatedAt, d->updatedAt->toUTC().toString(Qt::ISODateWithMs));
    }
    return json;
}

void ParseObject::applyServerData(const QJsonObject &json)
{
    applyServerData(json, pendingChanges());
}

void ParseObject::applyServerData(const QJsonObject &json, const QJsonObject &saved)
{
    if (!d) {
        return;
    }
    if (const QString id = json.value(kObjectId).toString(); !id.isEmpty()) {
        d->objectId = id;
    }
    if (const auto created = decodeDate(json.value(kCreatedAt))) {
        d->createdAt = created;
        d->updatedAt = created; // a create answer carries no updatedAt
    }
    if (const auto updated = decodeDate(json.value(kUpdatedAt))) {
        d->updatedAt = updated;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!isReserved(it.key())) {
            d->fields.insert(it.key(), it.value());
        }
    }
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        if (d->pending.value(it.key()) == it.value()) {
            d->pending.remove(it.key());
        }
    }
    // Changes made since the save went out win over what the server said.
    for (auto it = d->pending.begin(); it != d->pending.end(); ++it) {
        if (isDeleteOp(it.value())) {
            d->fields.remove(it.key());
        } else {
            d->fields.insert(it.key(), it.value());
        }
    }
}

QJsonObject ParseObject::encodeDate(const QDateTime &when)
{
    return {{kType, "Date"_L1}, {"iso"_L1, when.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<QDateTime> ParseObject::decodeDate(const QJsonValue &value)
{
    QString iso;
    if (value.isString()) {
        iso = value.toString();
    } else if (const QJsonObject map = value.toObject(); map.value(kType).toString() == "Date"_L1) {
        iso = map.value("iso"_L1).toString();
    }
    if (iso.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid()) {
        return std::nullopt;
    }
    return when.toUTC();
}

} // namespace korvalen::parse
