#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace korvalen::parse {

// One backend object. Copies share the same object (like the objects of Parse's own SDKs): a
// view model and the service it calls see each other's changes, and a save updates every copy.
// Field values are kept in Parse's JSON encoding (pointers, dates and files as "__type" maps).
class ParseObject
{
public:
    ParseObject(); // a null handle: isNull() is true
    explicit ParseObject(const QString &className);

    // From the server's JSON form of an object (query results, included pointers, live events).
    // "className" in the JSON wins over the argument when both are present.
    static ParseObject fromJson(const QString &className, const QJsonObject &json);
    static ParseObject withoutData(const QString &className, const QString &objectId);

    [[nodiscard]] bool isNull() const { return !d; }
    [[nodiscard]] QString className() const;
    [[nodiscard]] QString objectId() const; // empty until first saved
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] std::optional<QDateTime> updatedAt() const;

    // The raw field; Undefined when absent. Null stays Null (a field saved as null).
    [[nodiscard]] QJsonValue value(const QString &key) const;
    [[nodiscard]] bool has(const QString &key) const; // present and not null
    [[nodiscard]] QJsonObject fields() const; // every field, without objectId/createdAt/updatedAt

    void set(const QString &key, const QJsonValue &value); // marks the field for the next save
    void setNull(const QString &key); // saves null
    void setPointer(const QString &key, const ParseObject &target); // unset when target has no id
    void setDate(const QString &key, const QDateTime &when);

    // The pointed-to or included object of a pointer field, or a null handle.
    [[nodiscard]] ParseObject objectAt(const QString &key) const;
    [[nodiscard]] std::optional<QDateTime> dateAt(const QString &key) const;

    [[nodiscard]] QJsonObject toPointer() const; // {"__type":"Pointer","className","objectId"}
    [[nodiscard]] QJsonObject pendingChanges() const; // the body of the next save
    [[nodiscard]] bool isDirty() const;
    // The whole object as the server writes it (className, objectId, dates as ISO strings,
    // fields with local changes applied); fromJson() reads it back.
    [[nodiscard]] QJsonObject toJson() const;

    // Used by the client after a save or fetch: merges the server's answer, clears pending changes.
    void applyServerData(const QJsonObject &json);
    // After a save whose body was `saved`: clears only the changes that were sent, so a field set
    // again while the save was on its way stays pending.
    void applyServerData(const QJsonObject &json, const QJsonObject &saved);

    [[nodiscard]] bool sameObject(const ParseObject &other) const { return d == other.d; }

    // Encoding helpers shared by queries and records.
    static QJsonObject encodeDate(const QDateTime &when); // {"__type":"Date","iso":...} in UTC, ms
    static std::optional<QDateTime> decodeDate(const QJsonValue &value); // Date map or plain ISO string

private:
    struct Data;
    std::shared_ptr<Data> d;
};

} // namespace korvalen::parse
