#include "core/parse/parse_query.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvalen::parse {

using namespace Qt::StringLiterals;

namespace {

bool isOperatorMap(const QJsonValue &value)
{
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject map = value.toObject();
    return !map.isEmpty() && map.begin().key().startsWith(u'$');
}

// Fully percent-encoded by us: QUrlQuery would leave "+" (which the server reads as a space)
// and "%XX" sequences inside values as they are.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

ParseQuery::ParseQuery(QString className)
    : m_className(std::move(className))
{
}

ParseQuery &ParseQuery::equalTo(const QString &key, const QJsonValue &value)
{
    m_where.insert(key, value);
    return *this;
}

ParseQuery &ParseQuery::equalTo(const QString &key, const ParseObject &object)
{
    return equalTo(key, object.toPointer());
}

ParseQuery &ParseQuery::notEqualTo(const QString &key, const QJsonValue &value)
{
    return constrain(key, u"$ne"_s, value);
}

ParseQuery &ParseQuery::notEqualTo(const QString &key, const ParseObject &object)
{
    return constrain(key, u"$ne"_s, object.toPointer());
}

ParseQuery &ParseQuery::containedIn(const QString &key, const QJsonArray &values)
{
    return constrain(key, u"$in"_s, values);
}

ParseQuery &ParseQuery::exists(const QString &key)
{
    return constrain(key, u"$exists"_s, true);
}

ParseQuery &ParseQuery::doesNotExist(const QString &key)
{
    return constrain(key, u"$exists"_s, false);
}

ParseQuery &ParseQuery::greaterThanOrEqualTo(const QString &key, const QDateTime &when)
{
    return constrain(key, u"$gte"_s, ParseObject::encodeDate(when));
}

ParseQuery &ParseQuery::lessThan(const QString &key, const QDateTime &when)
{
    return constrain(key, u"$lt"_s, ParseObject::encodeDate(when));
}

ParseQuery &ParseQuery::include(const QString &path)
{
    if (!m_include.contains(path)) {
        m_include.append(path);
    }
    return *this;
}

ParseQuery &ParseQuery::ascending(const QString &key)
{
    m_order.append(key);
    return *this;
}

ParseQuery &ParseQuery::descending(const QString &key)
{
    m_order.append(u'-' + key);
    return *this;
}

ParseQuery &ParseQuery::limit(int count)
{
    m_limit = count;
    return *this;
}

QUrlQuery ParseQuery::toUrlQuery() const
{
    QUrlQuery query;
    if (!m_where.isEmpty()) {
        const auto json = QString::fromUtf8(QJsonDocument(m_where).toJson(QJsonDocument::Compact));
        query.addQueryItem(u"where"_s, encoded(json));
    }
    if (!m_include.isEmpty()) {
        query.addQueryItem(u"include"_s, encoded(m_include.join(u',')));
    }
    if (!m_order.isEmpty()) {
        query.addQueryItem(u"order"_s, encoded(m_order.join(u',')));
    }
    if (m_limit >= 0) {
        query.addQueryItem(u"limit"_s, QString::number(m_limit));
    }
    return query;
}

ParseQuery &ParseQuery::constrain(const QString &key, const QString &op, const QJsonValue &value)
{
    // Several operators on one key share a map ({"$gte":…,"$lt":…}); an equality is replaced.
    QJsonObject ops = isOperatorMap(m_where.value(key)) ? m_where.value(key).toObject() : QJsonObject();
    ops.insert(op, value);
    m_where.insert(key, ops);
    return *this;
}

} // namespace korvalen::parse
