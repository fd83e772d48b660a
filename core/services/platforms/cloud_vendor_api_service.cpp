#include "core/services/platforms/cloud_vendor_api_service.h"

#include "core/services/parse_service.h"
#include "core/services/platforms/platform_api_error.h"
#include "core/services/platforms/platform_logging.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// Both are still inside the reply's finished() signal when the awaiting coroutine resumes.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The keys in the order the backend documents them, which a QJsonObject would sort.
QByteArray promptBody(const QString &prompt, const QString &model, const QString &vendor)
{
    return "{\"prompt\":" + jsonString(prompt) + ",\"model\":" + jsonString(model) + ",\"vendor\":" + jsonString(vendor)
        + '}';
}

int tokenCount(const QJsonObject &result, QLatin1StringView key)
{
    return static_cast<int>(std::trunc(result.value(key).toDouble()));
}

} // namespace

CloudVendorApiService::CloudVendorApiService(ParseService *parse, std::chrono::milliseconds timeout)
    : m_parse(parse)
    , m_timeout(timeout)
{
}

QCoro::Task<TokenUsageResult> CloudVendorApiService::sendPrompt(QString model, QString prompt, QString vendor)
{
    if (vendor.isEmpty())
        throw std::invalid_argument("vendor is required for CloudVendorApiService");

    const parse::ParseClient *client = m_parse->client();
    const parse::ParseConfig &config = client->config();
    QString base = config.serverUrl.toString(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    QNetworkRequest request(QUrl(base + u"/functions/sendAiPrompt"_s, QUrl::StrictMode));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Parse-Application-Id", config.appId.toUtf8());
    request.setRawHeader("X-Parse-Client-Key", config.clientKey.toUtf8());
    if (const QString token = client->sessionToken(); !token.isEmpty())
        request.setRawHeader("X-Parse-Session-Token", token.toUtf8());

    qCInfo(lcVendor).noquote() << "sendAiPrompt vendor" << vendor << "model" << model << "prompt of" << prompt.size()
                               << "characters";
    // A connection of its own for each prompt, closed with it.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> nam(new QNetworkAccessManager);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(nam->post(request, promptBody(prompt, model, vendor)));
    const bool finished = co_await qCoro(reply.get()).waitForFinished(m_timeout);
    if (!finished) {
        reply->abort();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timeout).count();
        qCWarning(lcVendor) << "sendAiPrompt got no answer within" << seconds << "s";
        throw PlatformApiError(PlatformApiError::Kind::timeout, 0, u"sendAiPrompt timed out after %1 s"_s.arg(seconds));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        qCWarning(lcVendor) << "sendAiPrompt failed without an answer:" << reply->error();
        throw PlatformApiError::network(reply->errorString());
    }
    const int statusCode = status.toInt();
    const QByteArray body = reply->readAll();
    qCInfo(lcVendor) << "sendAiPrompt answered HTTP" << statusCode << "with" << body.size() << "bytes";
    if (statusCode >= 400) {
        // The backend's own message, for the screen; never logged.
        throw PlatformApiError(PlatformApiError::fromStatus(statusCode).kind(), statusCode,
            u"sendAiPrompt failed (%1): %2"_s.arg(statusCode).arg(QString::fromUtf8(body)));
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        throw PlatformApiError::badAnswer(u"sendAiPrompt did not answer a JSON object"_s);
    const QJsonObject result = document.object().value("result"_L1).toObject();
    TokenUsageResult usage{result.value("text"_L1).toString(), tokenCount(result, "inputTokens"_L1),
        tokenCount(result, "outputTokens"_L1)};
    co_return usage;
}

} // namespace korvalen
