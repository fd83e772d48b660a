#include "core/services/platforms/platform_api_error.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

PlatformApiError::Kind kindOfStatus(int statusCode)
{
    using Kind = PlatformApiError::Kind;
    if (statusCode == 401)
        return Kind::unauthorised;
    if (statusCode == 403)
        return Kind::forbidden;
    if (statusCode == 404)
        return Kind::notFound;
    if (statusCode == 429)
        return Kind::rateLimited;
    if (statusCode >= 500)
        return Kind::server;
    if (statusCode >= 400)
        return Kind::refused;
    return Kind::badAnswer;
}

QString requestFailed(int statusCode)
{
    return u"Request failed (HTTP %1)"_s.arg(statusCode);
}

bool mentionsRateLimit(const QString &text)
{
    return text.contains("rate limit"_L1, Qt::CaseInsensitive);
}

} // namespace

PlatformApiError::PlatformApiError(Kind kind, int statusCode, const QString &message)
    : PlatformApiError(kind, statusCode, message, message)
{
}

PlatformApiError::PlatformApiError(Kind kind, int statusCode, const QString &message, const QString &textForm)
    : std::runtime_error(textForm.toStdString())
    , m_kind(kind)
    , m_statusCode(statusCode)
    , m_message(message)
{
}

PlatformApiError PlatformApiError::fromStatus(int statusCode)
{
    return {kindOfStatus(statusCode), statusCode, requestFailed(statusCode)};
}

PlatformApiError PlatformApiError::network(const QString &detail)
{
    return {Kind::network, 0, u"Network error: "_s + detail};
}

PlatformApiError PlatformApiError::badAnswer(const QString &detail)
{
    return {Kind::badAnswer, 0, u"Unreadable answer from the platform: "_s + detail};
}

ApiAuthException::ApiAuthException(int statusCode, const QString &message)
    : ApiAuthException(kindOfStatus(statusCode), statusCode, message)
{
}

ApiAuthException::ApiAuthException(Kind kind, int statusCode, const QString &message)
    : PlatformApiError(kind, statusCode, message, u"ApiAuthException(%1): %2"_s.arg(statusCode).arg(message))
{
}

ApiAuthException ApiAuthException::fromResponse(
    int statusCode, const QByteArray &rateLimitRemaining, const QByteArray &body)
{
    if (isRateLimited(statusCode, rateLimitRemaining, body))
        return {Kind::rateLimited, statusCode, u"API rate limit exceeded — sign in for higher limits"_s};
    switch (statusCode) {
    case 401:
        return {statusCode, u"Authentication required to access this resource"_s};
    case 403:
        return {statusCode, u"Access forbidden — this may be a private repository"_s};
    case 404:
        return {statusCode, u"Repository not found — it may be private or require authentication"_s};
    default:
        return {statusCode, requestFailed(statusCode)};
    }
}

bool isRateLimited(int statusCode, const QByteArray &rateLimitRemaining, const QByteArray &body)
{
    if (statusCode != 403)
        return false;
    if (rateLimitRemaining.trimmed() == "0")
        return true;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        const QJsonValue message = document.object().value("message"_L1);
        return document.isObject() && message.isString() && mentionsRateLimit(message.toString());
    }
    return mentionsRateLimit(QString::fromUtf8(body));
}

} // namespace korvalen
