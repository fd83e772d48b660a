#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace korvalen {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;
using QueryList = QList<std::pair<QString, QString>>;

// One GET of a platform client, below the client's base URL.
struct PlatformRequest
{
    QString path; // starts with "/"; already percent-encoded (see encodePath, encodeSegment)
    QueryList query = {}; // sent in this order
    HeaderList headers = {}; // this request's own: the authorisation, an "Accept" that replaces the default
    bool withAccount = false; // decides whether a refusal becomes an ApiAuthException
};

struct PlatformResponse
{
    int status = 0;
    QByteArray body;
    HeaderList headers;

    [[nodiscard]] QByteArray header(const QByteArray &name) const; // case-insensitive; null when absent
};

// How a platform says there is another page of a list.
enum class NextPage {
    linkHeader, // GitHub: an absolute address in the "Link" header with rel="next"
    pageHeader, // GitLab: the next page number in "X-Next-Page"
    bodyNext, // Bitbucket: an absolute address in the answer's "next"; the items are under "values"
};

// The shared convention of the three platform clients: base URL, default headers, status to
// failure mapping, JSON and text answers, and paging. Throws PlatformApiError or ApiAuthException.
class PlatformHttpClient
{
public:
    using Category = const QLoggingCategory &(*)();

    PlatformHttpClient(QUrl baseUrl, HeaderList defaultHeaders, Category category);
    ~PlatformHttpClient();
    Q_DISABLE_COPY_MOVE(PlatformHttpClient)

    QCoro::Task<PlatformResponse> get(PlatformRequest request);
    // The answer decoded as JSON; an empty body reads as null.
    QCoro::Task<QJsonValue> getJson(PlatformRequest request);
    // The answer as UTF-8 text; malformed UTF-8 is a failure.
    QCoro::Task<QString> getText(PlatformRequest request);
    // Every item of a paged list, following the platform's next-page sign up to `maxItems`
    // (-1: no limit of the platform's own) and kMaxPages pages. A next page elsewhere than the
    // base URL's scheme, host and port is not followed: the credentials go nowhere else.
    QCoro::Task<QJsonArray> getAllPages(PlatformRequest request, NextPage style, qsizetype maxItems = -1);

    [[nodiscard]] bool isSameOrigin(const QUrl &url) const;
    [[nodiscard]] const QUrl &baseUrl() const { return m_baseUrl; }

    // A misbehaving server must not keep a list growing for ever.
    static constexpr int kMaxPages = 50;

private:
    [[nodiscard]] QUrl urlOf(const PlatformRequest &request) const;
    QCoro::Task<PlatformResponse> send(QUrl url, PlatformRequest request);

    QUrl m_baseUrl;
    HeaderList m_defaultHeaders;
    Category m_category;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

// A text put into a path as it is: its "/" separators stay, and only what a path cannot carry
// is percent-encoded.
QString encodePath(const QString &text);
// A text put into a path as one segment: every "/" and space percent-encoded too.
QString encodeSegment(const QString &text);
// Bytes as UTF-8 text; malformed UTF-8 throws PlatformApiError (bad answer).
QString decodeUtf8(const QByteArray &bytes);

} // namespace korvalen
