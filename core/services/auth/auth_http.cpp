#include "core/services/auth/auth_http.h"

#include <QAuthenticator>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

namespace korvalen {

void configureNativeHttpClient(QNetworkAccessManager &client)
{
    // Leaving the authenticator untouched declines the challenge: the reply then finishes with
    // the server's 401 and its body.
    QObject::connect(
        &client, &QNetworkAccessManager::authenticationRequired, &client, [](QNetworkReply *, QAuthenticator *) {});
    client.clearAccessCache();
}

HttpClientPtr newNativeHttpClient()
{
    HttpClientPtr client(new QNetworkAccessManager);
    configureNativeHttpClient(*client);
    return client;
}

QUrl endpoint(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = base.path();
    while (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    url.setPath(basePath + path);
    return url;
}

HttpFailure::HttpFailure(int status, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_status(status)
{
}

std::optional<QByteArray> HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

QJsonObject HttpAnswer::jsonObject() const
{
    return QJsonDocument::fromJson(body).object();
}

QCoro::Task<HttpAnswer> sendHttp(
    QNetworkAccessManager *client, QNetworkRequest request, QByteArray verb, QByteArray body)
{
    // Credentials travel in headers that this request sets; none are to be added from a cache.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    const std::unique_ptr<QNetworkReply, DeferredDelete> reply(client->sendCustomRequest(request, verb, body));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw HttpFailure(0, reply->errorString());
    }
    HttpAnswer answer{status.toInt(), reply->readAll(), reply->rawHeaderPairs()};
    if (!answer.isSuccess()) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw HttpFailure(answer.status, u"HTTP %1 %2"_s.arg(answer.status).arg(reason).trimmed());
    }
    co_return answer;
}

namespace {

// A one-element array is the shortest way to have Qt escape a single string.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

std::optional<QString> optionalJsonString(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QByteArray orderedJsonObject(const QList<QPair<QString, QString>> &members)
{
    QByteArray text = "{";
    for (const auto &[key, value] : members) {
        if (text.size() > 1) {
            text += ',';
        }
        text += jsonString(key) + ':' + jsonString(value);
    }
    return text + '}';
}

} // namespace korvalen
