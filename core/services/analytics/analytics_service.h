#pragma once

#include "core/services/platform_config.h"
#include "core/services/usage_analytics.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QSize>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace korvalen {

Q_DECLARE_LOGGING_CATEGORY(lcAnalytics)

class AppLifecycle;
class IpAddressService;
class StorageService;

// One connected display as the window system reports it.
struct DisplayInfo
{
    QSize pixelSize; // in device pixels
    qreal devicePixelRatio = 1.0;
};

// "monitor{i}Size" ("{w}x{h}" in device-independent pixels) and "monitor{i}Dpr", numbered from 1.
[[nodiscard]] QJsonObject monitorProperties(const QList<DisplayInfo> &displays);

// Records usage events and sends them in batches to the analytics service's track endpoint; sends
// the signed-in user's e-mail and name to the engage endpoint. Nothing is recorded when the user
// opted out or the build has no project token.
class AnalyticsService
    : public QObject
    , public UsageAnalytics
{
    Q_OBJECT

public:
    using DisplayProvider = std::function<QList<DisplayInfo>()>;

    static constexpr qsizetype batchSize = 50;
    // While sending fails the oldest events go past this.
    static constexpr qsizetype maxQueuedEvents = 1000;
    static constexpr std::chrono::milliseconds flushInterval = std::chrono::seconds(30);

    // The displays come from the window system, which core cannot reach.
    AnalyticsService(IpAddressService *ipService, StorageService *store, AppLifecycle *lifecycle,
        AnalyticsConfig config, DisplayProvider displays = {}, QObject *parent = nullptr);
    ~AnalyticsService() override;

    QCoro::Task<> initialize() override;
    QCoro::Task<> identify(QString userId, std::optional<QString> email, std::optional<QString> name) override;
    void track(const QString &event, const QJsonObject &properties = {}) override;
    QCoro::Task<> flush() override;
    QCoro::Task<> optIn() override;
    QCoro::Task<> optOut() override;
    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    [[nodiscard]] QJsonObject displayProperties() const override;

    [[nodiscard]] QString distinctId() const { return m_distinctId; }
    [[nodiscard]] qsizetype queuedEventCount() const { return m_queue.size(); }
    [[nodiscard]] bool isSending() const { return m_sending > 0; }

private:
    struct Event
    {
        quint64 sequence; // recording order, kept when a failed batch goes back
        QByteArray json;
    };

    QCoro::Task<bool> post(QString path, QByteArray body);
    void putBack(QList<Event> batch);
    void dropOverflow();

    IpAddressService *m_ipService;
    StorageService *m_store;
    AppLifecycle *m_lifecycle;
    AnalyticsConfig m_config;
    DisplayProvider m_displays;
    QNetworkAccessManager *m_http;
    QTimer *m_flushTimer;
    QSet<QNetworkReply *> m_inFlight;
    bool m_closing = false;
    bool m_initialized = false;
    bool m_ipRequested = false;

    QString m_token;
    QString m_distinctId;
    bool m_enabled = false;
    QList<Event> m_queue;
    quint64 m_nextSequence = 0;
    quint64 m_optOuts = 0; // a batch sent before an opt-out never comes back
    int m_sending = 0;
};

} // namespace korvalen
