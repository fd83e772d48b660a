#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace korvalen {

// A reply or client may still be inside one of its own signals when its owner finishes.
struct DeferredDelete
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using HttpClientPtr = std::unique_ptr<QNetworkAccessManager, DeferredDelete>;

// Sets a client up so that it never answers an HTTP authentication challenge itself: a 401 with
// a challenge comes back to the caller as an ordinary failed answer, and no credentials are
// remembered from one request for the next.
void configureNativeHttpClient(QNetworkAccessManager &client);
// A fresh client set up as above, for one check.
HttpClientPtr newNativeHttpClient();

// `path` (starting with "/") below `base`, whether or not the base ends with "/".
QUrl endpoint(const QUrl &base, const QString &path);

// A request that failed: no answer at all (status 0), or a status outside 200 to 299. Its text
// names the status only, never the address or the body, which may carry credentials.
class HttpFailure : public std::runtime_error
{
public:
    HttpFailure(int status, const QString &text);
    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    [[nodiscard]] bool isSuccess() const { return status >= 200 && status < 300; }
    // The first header of that name (case-insensitive); none when absent.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    // The body as a JSON object; an empty object when it is not one.
    [[nodiscard]] QJsonObject jsonObject() const;
};

// Sends one request and answers once it has finished. Throws HttpFailure when no answer came or
// its status is not 2xx.
QCoro::Task<HttpAnswer> sendHttp(
    QNetworkAccessManager *client, QNetworkRequest request, QByteArray verb, QByteArray body = {});

// A text field of a platform's answer; none when absent or not text.
std::optional<QString> optionalJsonString(const QJsonValue &value);

// A JSON object text with its keys in the given order (QJsonObject would sort them).
QByteArray orderedJsonObject(const QList<QPair<QString, QString>> &members);

} // namespace korvalen
