#pragma once

#include "core/parse/parse_object.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace korvalen {

Q_DECLARE_LOGGING_CATEGORY(lcViewModels)

// A text field of a backend object; none when absent, null or not text.
inline std::optional<QString> optionalText(const parse::ParseObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// For work started without awaiting it: a failure is logged rather than lost.
QCoro::Task<> runDetached(QCoro::Task<> task, QString what);

} // namespace korvalen
