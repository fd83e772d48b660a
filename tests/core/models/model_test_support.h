#pragma once

#include "core/models/json_reader.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>

// Canned platform answers live in tests/data/<platform>/; the build passes the folder.
namespace model_test {

// One edit to a canned item: set the value at a key path, or remove the key (Undefined).
struct Change
{
    QStringList path;
    QJsonValue value = QJsonValue(QJsonValue::Undefined);
};
using Changes = QList<Change>;

inline QJsonObject applied(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
    const QString &key = path.first();
    if (path.size() > 1) {
        object.insert(key, applied(object.value(key).toObject(), path.mid(1), value));
    } else if (value.isUndefined()) {
        object.remove(key);
    } else {
        object.insert(key, value);
    }
    return object;
}

// Item `index` of a canned list answer (a JSON list, or Bitbucket's page with "values"), or
// the whole object when the answer is one object and index is -1; with the changes applied.
inline QJsonObject cannedItem(const QString &file, int index, const Changes &changes = {})
{
    QFile data(QStringLiteral(KORVALEN_TEST_DATA_DIR "/") + file);
    if (!data.open(QIODevice::ReadOnly))
        qFatal("cannot open test data %s", qPrintable(data.fileName()));
    const QJsonDocument document = QJsonDocument::fromJson(data.readAll());
    QJsonObject item;
    if (index < 0)
        item = document.object();
    else if (document.isArray())
        item = document.array().at(index).toObject();
    else
        item = document.object().value(QStringLiteral("values")).toArray().at(index).toObject();
    for (const Change &change : changes)
        item = applied(item, change.path, change.value);
    return item;
}

inline QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<int> &number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

// Instants compare as UTC text, so an offset that was not honoured shows in the failure.
inline QJsonValue orNull(const std::optional<QDateTime> &when)
{
    return when ? QJsonValue(when->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

inline QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Reads an item into its fields as JSON, so a whole record compares in one readable line.
using Read = std::function<QJsonObject(const QJsonObject &)>;

template<typename Model, typename Fields>
Read reader(Model (*read)(const QJsonObject &), Fields fields)
{
    return [read, fields](const QJsonObject &json) { return fields(read(json)); };
}

// Adds the columns that compareRead() and readFailure() expect.
inline void addReadColumns()
{
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<Changes>("changes");
}

inline void compareRead(const QJsonObject &expected)
{
    QFETCH(Read, read);
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(Changes, changes);
    QCOMPARE(text(read(cannedItem(file, index, changes))), text(expected));
}

// The ModelReadError message, or a null string when the read succeeds.
inline QString readFailure()
{
    QFETCH(Read, read);
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(Changes, changes);
    try {
        read(cannedItem(file, index, changes));
    } catch (const korvalen::ModelReadError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace model_test
