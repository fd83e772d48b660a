#include "core/services/platforms/platform_http_client.h"

#include "core/services/platforms/platform_api_error.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// The reply is still inside its own finished() signal when the awaiting coroutine resumes.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == "https"_L1 ? 443 : 80);
}

QJsonValue decodeJson(const QByteArray &body)
{
    // Wrapped, so that a bare null or scalar answer reads too.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError)
        throw PlatformApiError::badAnswer(u"not JSON ("_s + error.errorString() + u')');
    const QJsonArray wrapper = document.array();
    if (wrapper.size() > 1)
        throw PlatformApiError::badAnswer(u"not one JSON value"_s);
    return wrapper.isEmpty() ? QJsonValue(QJsonValue::Null) : wrapper.first();
}

std::optional<QUrl> linkHeaderNext(const QByteArray &link)
{
    static const QRegularExpression part(uR"re(<([^>]*)>\s*((?:;[^,;]*)*))re"_s);
    static const QRegularExpression relNext(uR"re(;\s*rel\s*=\s*"?([^";]*)"?)re"_s);
    auto parts = part.globalMatch(QString::fromLatin1(link));
    while (parts.hasNext()) {
        const QRegularExpressionMatch match = parts.next();
        const QRegularExpressionMatch rel = relNext.match(match.captured(2));
        if (rel.hasMatch() && rel.captured(1).split(u' ', Qt::SkipEmptyParts).contains("next"_L1))
            return QUrl(match.captured(1), QUrl::StrictMode);
    }
    return std::nullopt;
}

std::optional<QUrl> pageHeaderNext(const QByteArray &nextPage, const QUrl &current)
{
    bool ok = false;
    const int page = nextPage.trimmed().toInt(&ok);
    if (!ok || page < 1)
        return std::nullopt;
    QUrlQuery query(current);
    QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    bool replaced = false;
    for (auto &[key, value] : items) {
        if (key == "page"_L1) {
            value = QString::number(page);
            replaced = true;
        }
    }
    if (!replaced)
        items.append({u"page"_s, QString::number(page)});
    query.setQueryItems(items);
    QUrl next = current;
    next.setQuery(query);
    return next;
}

std::optional<QUrl> bodyNext(const QJsonValue &body, const QUrl &current)
{
    const QJsonValue next = body.toObject().value("next"_L1);
    if (!next.isString() || next.toString().isEmpty())
        return std::nullopt;
    return current.resolved(QUrl(next.toString(), QUrl::StrictMode));
}

} // namespace

QByteArray PlatformResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

PlatformHttpClient::PlatformHttpClient(QUrl baseUrl, HeaderList defaultHeaders, Category category)
    : m_baseUrl(std::move(baseUrl))
    , m_defaultHeaders(std::move(defaultHeaders))
    , m_category(category)
    , m_nam(std::make_unique<QNetworkAccessManager>())
{
    // A redirect to another host would carry the credentials there.
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

PlatformHttpClient::~PlatformHttpClient() = default;

bool PlatformHttpClient::isSameOrigin(const QUrl &url) const
{
    return url.isValid() && url.scheme() == m_baseUrl.scheme() && url.host() == m_baseUrl.host()
        && defaultPort(url) == defaultPort(m_baseUrl);
}

QUrl PlatformHttpClient::urlOf(const PlatformRequest &request) const
{
    QByteArray base = m_baseUrl.toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    QUrl url = QUrl::fromEncoded(base + request.path.toUtf8(), QUrl::StrictMode);
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        query.setQueryItems(request.query);
        url.setQuery(query);
    }
    return url;
}

QCoro::Task<PlatformResponse> PlatformHttpClient::get(PlatformRequest request)
{
    const QUrl url = urlOf(request);
    co_return co_await send(url, std::move(request));
}

QCoro::Task<PlatformResponse> PlatformHttpClient::send(QUrl url, PlatformRequest request)
{
    QNetworkRequest networkRequest(url);
    for (const auto &[name, value] : std::as_const(m_defaultHeaders))
        networkRequest.setRawHeader(name, value);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);

    ReplyPtr reply(m_nam->get(networkRequest));
    co_await reply.get();

    // Paths name repositories and files only; queries and headers are never logged.
    const QString what = u"GET "_s + url.path(QUrl::FullyEncoded);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        qCInfo(m_category()).noquote() << what << "failed without an answer:" << reply->error();
        throw PlatformApiError::network(reply->errorString());
    }
    PlatformResponse response{status.toInt(), reply->readAll(), reply->rawHeaderPairs()};
    if (response.status < 200 || response.status >= 300) {
        qCInfo(m_category()).noquote() << what << "answered HTTP" << response.status;
        const bool refusal = response.status == 401 || response.status == 403 || response.status == 404;
        if (!request.withAccount && refusal)
            throw ApiAuthException::fromResponse(
                response.status, response.header("x-ratelimit-remaining"), response.body);
        throw PlatformApiError::fromStatus(response.status);
    }
    qCDebug(m_category()).noquote() << what << "answered HTTP" << response.status << "with" << response.body.size()
                                    << "bytes";
    co_return response;
}

QCoro::Task<QJsonValue> PlatformHttpClient::getJson(PlatformRequest request)
{
    const PlatformResponse response = co_await get(std::move(request));
    co_return decodeJson(response.body);
}

QCoro::Task<QString> PlatformHttpClient::getText(PlatformRequest request)
{
    const PlatformResponse response = co_await get(std::move(request));
    co_return decodeUtf8(response.body);
}

QCoro::Task<QJsonArray> PlatformHttpClient::getAllPages(PlatformRequest request, NextPage style, qsizetype maxItems)
{
    QJsonArray items;
    QUrl url = urlOf(request);
    for (int page = 1;; ++page) {
        const PlatformResponse response = co_await send(url, request);
        const QJsonValue body = decodeJson(response.body);
        const QJsonValue list = style == NextPage::bodyNext ? body.toObject().value("values"_L1) : body;
        if (!list.isArray() && !list.isNull() && !list.isUndefined())
            throw PlatformApiError::badAnswer(u"a list was expected"_s);
        const QJsonArray array = list.toArray();
        for (const QJsonValue item : array) {
            if (maxItems >= 0 && items.size() >= maxItems)
                break;
            items.append(item);
        }
        if (maxItems >= 0 && items.size() >= maxItems)
            break;

        std::optional<QUrl> next;
        switch (style) {
        case NextPage::linkHeader:
            next = linkHeaderNext(response.header("Link"));
            break;
        case NextPage::pageHeader:
            next = pageHeaderNext(response.header("X-Next-Page"), url);
            break;
        case NextPage::bodyNext:
            next = bodyNext(body, url);
            break;
        }
        if (!next)
            break;
        if (!isSameOrigin(*next)) {
            qCWarning(m_category()).noquote() << "Not following a next page on another host:" << next->host();
            break;
        }
        if (page >= kMaxPages) {
            qCWarning(m_category()).noquote() << "Stopped a list after" << kMaxPages << "pages";
            break;
        }
        url = *next;
    }
    co_return items;
}

QString encodePath(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "/!$&'()*+,;=:@"));
}

QString encodeSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw PlatformApiError::badAnswer(u"the text is not UTF-8"_s);
    return text;
}

} // namespace korvalen
