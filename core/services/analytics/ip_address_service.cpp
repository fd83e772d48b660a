#include "core/services/analytics/ip_address_service.h"

#include "core/services/analytics/analytics_service.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace korvalen {

namespace {

// The reply is still inside its own finished() signal when the awaiting coroutine resumes.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

} // namespace

IpAddressService::IpAddressService(QUrl echoUrl, QObject *parent)
    : QObject(parent)
    , m_echoUrl(std::move(echoUrl))
    , m_http(new QNetworkAccessManager(this))
{
}

IpAddressService::~IpAddressService()
{
    // A waiting fetch ends now, while this object can still be read.
    m_closing = true;
    const auto replies = m_inFlight;
    for (QNetworkReply *reply : replies) {
        reply->abort();
    }
}

QCoro::Task<> IpAddressService::fetchIpAddress()
{
    ReplyPtr reply(m_http->get(QNetworkRequest(m_echoUrl)));
    m_inFlight.insert(reply.get());
    co_await reply.get();
    if (m_closing) {
        co_return;
    }
    m_inFlight.remove(reply.get());

    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcAnalytics) << "The public address is unknown:" << reply->error();
        co_return;
    }
    // An error page or a proxy's notice must not travel as the address.
    const QString body = QString::fromUtf8(reply->readAll()).trimmed();
    if (QHostAddress(body).isNull()) {
        qCInfo(lcAnalytics) << "The echo service answered something that is not an address:" << body.size()
                            << "characters";
        co_return;
    }
    m_ip = body;
}

} // namespace korvalen
