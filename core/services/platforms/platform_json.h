#pragma once

#include "core/models/json_reader.h"
#include "core/services/platforms/platform_api_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvalen::platform_json {

// A platform's answer read into the model; a reader's failure fails the whole answer as one
// PlatformApiError, the error type every remote call throws.
template<typename Reader>
auto readObject(const QJsonValue &value, Reader reader)
{
    if (!value.isObject())
        throw PlatformApiError::badAnswer(QStringLiteral("an object was expected"));
    try {
        return reader(value.toObject());
    } catch (const ModelReadError &error) {
        throw PlatformApiError::badAnswer(QString::fromUtf8(error.what()));
    }
}

// A list answer; null or absent reads as an empty list.
template<typename Reader>
auto readList(const QJsonValue &value, Reader reader)
{
    using Item = decltype(reader(QJsonObject()));
    QList<Item> items;
    if (value.isNull() || value.isUndefined())
        return items;
    if (!value.isArray())
        throw PlatformApiError::badAnswer(QStringLiteral("a list was expected"));
    const QJsonArray array = value.toArray();
    items.reserve(array.size());
    for (const QJsonValue item : array)
        items.append(readObject(item, reader));
    return items;
}

// Each branch's "name".
inline QStringList readBranchNames(const QJsonValue &value)
{
    return readList(value, [](const QJsonObject &json) { return json::requiredString(json, "name"); });
}

} // namespace korvalen::platform_json
