#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace korvalen {

// Reader failure convention: every reader of a platform answer throws ModelReadError, so one bad
// item fails the whole list it came in; the message names the key path and the expected type.
class ModelReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The helpers every platform reader shares. Absent means missing or null, at the leaf or at any
// object on the way there; a present value of another JSON type is a ModelReadError.
namespace json {

// One key, or a path of keys through nested objects: {"commit", "author", "name"}.
class Path
{
public:
    // NOLINTNEXTLINE(google-explicit-constructor): a plain key reads best at the call site
    Path(const char *key)
        : m_keys{QLatin1StringView(key)}
    {
    }
    Path(std::initializer_list<const char *> keys);

    [[nodiscard]] const QList<QLatin1StringView> &keys() const { return m_keys; }
    // "commit.author.name", or the first `count` keys of it.
    [[nodiscard]] QString text(qsizetype count = -1) const;

private:
    QList<QLatin1StringView> m_keys;
};

QString requiredString(const QJsonObject &object, const Path &path);
qint64 requiredInteger(const QJsonObject &object, const Path &path);
int requiredInt(const QJsonObject &object, const Path &path);
QJsonObject requiredObject(const QJsonObject &object, const Path &path);

std::optional<QString> optionalString(const QJsonObject &object, const Path &path);
std::optional<qint64> optionalInteger(const QJsonObject &object, const Path &path);
std::optional<int> optionalInt(const QJsonObject &object, const Path &path);
std::optional<bool> optionalBool(const QJsonObject &object, const Path &path);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const Path &path);
// An ISO-8601 text with its UTC offset honoured, as a UTC instant; a malformed text fails.
std::optional<QDateTime> optionalDate(const QJsonObject &object, const Path &path);

// The author text when none can be found.
QString orUnknown(const std::optional<QString> &author);

} // namespace json
} // namespace korvalen
