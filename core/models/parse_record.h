#pragma once

#include "core/models/enums.h"
#include "core/parse/parse_object.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace korvalen {

// A stored field whose value cannot be read as its declared type or enumeration.
class RecordFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A typed view of one backend object. It holds nothing but the object, so every copy of a
// record and of its object sees the same fields. Getters apply the field's default when the
// field is absent or null, and throw RecordFieldError on a value of the wrong type.
class ParseRecord
{
public:
    explicit ParseRecord(parse::ParseObject object);
    virtual ~ParseRecord() = default;
    ParseRecord(const ParseRecord &) = default;
    ParseRecord &operator=(const ParseRecord &) = default;
    ParseRecord(ParseRecord &&) = default;
    ParseRecord &operator=(ParseRecord &&) = default;

    [[nodiscard]] const parse::ParseObject &object() const { return m_object; }
    [[nodiscard]] QString className() const { return m_object.className(); }
    [[nodiscard]] QString objectId() const { return m_object.objectId(); }
    [[nodiscard]] std::optional<QDateTime> createdAt() const { return m_object.createdAt(); }
    [[nodiscard]] std::optional<QDateTime> updatedAt() const { return m_object.updatedAt(); }

protected:
    [[nodiscard]] QString string(const QString &key) const; // "" when absent
    [[nodiscard]] std::optional<QString> optionalString(const QString &key) const;
    [[nodiscard]] std::optional<int> optionalInt(const QString &key) const;
    [[nodiscard]] std::optional<double> optionalNumber(const QString &key) const;
    [[nodiscard]] bool boolean(const QString &key, bool fallback) const;
    [[nodiscard]] std::optional<QDateTime> date(const QString &key) const;
    [[nodiscard]] parse::ParseObject pointer(const QString &key) const; // null handle when absent
    [[nodiscard]] std::optional<QUrl> fileUrl(const QString &key) const;

    template<typename E>
    [[nodiscard]] E enumeration(const QString &key, E fallback) const
    {
        const auto name = optionalString(key);
        if (!name)
            return fallback;
        if (const auto value = enumFromName<E>(*name))
            return *value;
        throw RecordFieldError(describe(key, "an unknown name \"" + name->toStdString() + "\""));
    }

    template<typename E>
    void setEnumeration(const QString &key, E value)
    {
        m_object.set(key, enumName(value));
    }

    void setOptionalInt(const QString &key, std::optional<int> value);
    void setOptionalNumber(const QString &key, std::optional<double> value);
    void setOptionalString(const QString &key, const std::optional<QString> &value);

    [[nodiscard]] std::string describe(const QString &key, const std::string &problem) const;

    parse::ParseObject m_object;
};

} // namespace korvalen
