#pragma once

#include "core/parse/parse_object.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

namespace korvalen::parse {

// A query on one class, in the REST interface's terms. Builder calls chain.
class ParseQuery
{
public:
    explicit ParseQuery(QString className);

    ParseQuery &equalTo(const QString &key, const QJsonValue &value);
    ParseQuery &equalTo(const QString &key, const ParseObject &object); // pointer equality
    ParseQuery &notEqualTo(const QString &key, const QJsonValue &value);
    ParseQuery &notEqualTo(const QString &key, const ParseObject &object);
    ParseQuery &containedIn(const QString &key, const QJsonArray &values);
    ParseQuery &exists(const QString &key);
    ParseQuery &doesNotExist(const QString &key);
    ParseQuery &greaterThanOrEqualTo(const QString &key, const QDateTime &when);
    ParseQuery &lessThan(const QString &key, const QDateTime &when);
    ParseQuery &include(const QString &path); // dotted paths such as "review.repo"
    ParseQuery &ascending(const QString &key); // order keys add up in call order
    ParseQuery &descending(const QString &key);
    ParseQuery &limit(int count); // none: the server's default

    [[nodiscard]] const QString &className() const { return m_className; }
    [[nodiscard]] QJsonObject where() const { return m_where; }
    [[nodiscard]] QUrlQuery toUrlQuery() const; // where, include, order, limit

private:
    ParseQuery &constrain(const QString &key, const QString &op, const QJsonValue &value);

    QString m_className;
    QJsonObject m_where;
    QStringList m_include;
    QStringList m_order;
    int m_limit = -1;
};

} // namespace korvalen::parse
