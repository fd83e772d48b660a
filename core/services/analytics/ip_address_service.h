#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvalen {

// The computer's public IP address, asked once of a public echo service and sent with every
// analytics event.
class IpAddressService : public QObject
{
    Q_OBJECT

public:
    explicit IpAddressService(QUrl echoUrl, QObject *parent = nullptr);
    ~IpAddressService() override;

    // One GET to the echo service; any failure leaves the address unknown. Never retried.
    QCoro::Task<> fetchIpAddress();
    [[nodiscard]] std::optional<QString> ip() const { return m_ip; }

private:
    QUrl m_echoUrl;
    QNetworkAccessManager *m_http;
    QSet<QNetworkReply *> m_inFlight;
    bool m_closing = false;
    std::optional<QString> m_ip;
};

} // namespace korvalen
