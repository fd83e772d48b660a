#include "core/services/analytics/analytics_service.h"

#include "core/services/analytics/ip_address_service.h"
#include "core/services/app_lifecycle.h"
#include "core/services/storage_service.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace korvalen {

Q_LOGGING_CATEGORY(lcAnalytics, "korvalen.analytics", QtInfoMsg)

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply is still inside its own finished() signal when the awaiting coroutine resumes.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

const QString optInKey = u"analytics_opt_in"_s;
const QString distinctIdKey = u"analytics_distinct_id"_s;
const QString trackPath = u"/track"_s;
const QString engagePath = u"/engage"_s;
const QString operatingSystem = u"Windows"_s;

// QJsonObject sorts its keys; the analytics payloads keep the order they are written in.
class OrderedObject
{
public:
    // A key already present keeps its place and takes the new value.
    void set(const QString &key, const QJsonValue &value) { setJson(key, valueJson(value)); }
    void setJson(const QString &key, const QByteArray &json)
    {
        const auto it = std::find_if(
            m_members.begin(), m_members.end(), [&key](const auto &member) { return member.first == key; });
        if (it != m_members.end()) {
            it->second = json;
        } else {
            m_members.append({key, json});
        }
    }

    [[nodiscard]] bool isEmpty() const { return m_members.isEmpty(); }

    [[nodiscard]] QByteArray toJson() const
    {
        QByteArray text = "{";
        for (const auto &[key, json] : m_members) {
            if (text.size() > 1) {
                text += ',';
            }
            text += valueJson(key) + ':' + json;
        }
        return text + '}';
    }

private:
    // QJsonDocument writes only arrays and objects: write a one-element array and unwrap it.
    static QByteArray valueJson(const QJsonValue &value)
    {
        QJsonArray array;
        array.append(value);
        const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2);
    }

    QList<std::pair<QString, QByteArray>> m_members;
};

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QUrl endpoint(const QUrl &apiUrl, const QString &path)
{
    QUrl url = apiUrl;
    QString base = url.path();
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    url.setPath(base + path);
    return url;
}

} // namespace

QJsonObject monitorProperties(const QList<DisplayInfo> &displays)
{
    QJsonObject properties;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const DisplayInfo &display = displays.at(i);
        const qreal ratio = display.devicePixelRatio;
        const QString number = QString::number(i + 1);
        properties.insert(u"monitor"_s + number + u"Size"_s,
            u"%1x%2"_s.arg(qRound(display.pixelSize.width() / ratio)).arg(qRound(display.pixelSize.height() / ratio)));
        properties.insert(u"monitor"_s + number + u"Dpr"_s, ratio);
    }
    return properties;
}

AnalyticsService::AnalyticsService(IpAddressService *ipService, StorageService *store, AppLifecycle *lifecycle,
    AnalyticsConfig config, DisplayProvider displays, QObject *parent)
    : QObject(parent)
    , m_ipService(ipService)
    , m_store(store)
    , m_lifecycle(lifecycle)
    , m_config(std::move(config))
    , m_displays(std::move(displays))
    , m_http(new QNetworkAccessManager(this))
    , m_flushTimer(new QTimer(this))
{
    m_flushTimer->setObjectName(u"flushTimer"_s);
    m_flushTimer->setInterval(flushInterval);
    connect(m_flushTimer, &QTimer::timeout, this, [this] { flush(); });
}

AnalyticsService::~AnalyticsService()
{
    // Every waiting request ends now, while this object can still be read.
    m_closing = true;
    const auto replies = m_inFlight;
    for (QNetworkReply *reply : replies) {
        reply->abort();
    }
}

QCoro::Task<> AnalyticsService::initialize()
{
    if (m_initialized) {
        co_return;
    }
    m_initialized = true;
    m_token = m_config.token;
    if (m_token.isEmpty()) {
        qCInfo(lcAnalytics) << "No project token in this build: nothing is recorded";
    }

    const QPointer<AnalyticsService> self(this);
    const std::optional<QString> choice = co_await m_store->getString(optInKey);
    if (!self) {
        co_return;
    }
    m_enabled = choice != u"false"_s;

    const std::optional<QString> storedId = co_await m_store->getString(distinctIdKey);
    if (!self) {
        co_return;
    }
    if (storedId && !storedId->isEmpty()) {
        m_distinctId = *storedId;
    } else {
        m_distinctId = newUuid();
        const bool stored = co_await m_store->saveString(distinctIdKey, m_distinctId);
        if (!self) {
            co_return;
        }
        if (!stored) {
            qCWarning(lcAnalytics) << "The new distinct id was not stored; it lasts until the program ends";
        }
    }

    // The echo service hears of this computer only when events may go out.
    if (m_enabled && !m_token.isEmpty()) {
        m_ipRequested = true;
        m_ipService->fetchIpAddress();
    }
    m_flushTimer->start();
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycle::State state) {
        if (state == AppLifecycle::State::inactive || state == AppLifecycle::State::detached) {
            flush();
        }
    });
}

QCoro::Task<> AnalyticsService::identify(QString userId, std::optional<QString> email, std::optional<QString> name)
{
    m_distinctId = userId;
    const QPointer<AnalyticsService> self(this);
    const bool stored = co_await m_store->saveString(distinctIdKey, userId);
    if (!self) {
        co_return;
    }
    if (!stored) {
        qCWarning(lcAnalytics) << "The user's distinct id was not stored";
    }
    if (!m_enabled || m_token.isEmpty()) {
        co_return;
    }

    OrderedObject profile;
    if (email) {
        profile.set(u"$email"_s, *email);
    }
    if (name) {
        profile.set(u"$name"_s, *name);
    }
    if (profile.isEmpty()) {
        co_return;
    }
    OrderedObject update;
    update.set(u"$token"_s, m_token);
    update.set(u"$distinct_id"_s, m_distinctId);
    update.setJson(u"$set"_s, profile.toJson());
    const QByteArray body = '[' + update.toJson() + ']';
    const bool sent = co_await post(engagePath, body);
    if (!sent) {
        qCInfo(lcAnalytics) << "The profile update was not delivered; it is dropped";
    }
}

void AnalyticsService::track(const QString &event, const QJsonObject &properties)
{
    if (!m_enabled || m_token.isEmpty()) {
        return;
    }
    OrderedObject props;
    props.set(u"token"_s, m_token);
    props.set(u"distinct_id"_s, m_distinctId);
    props.set(u"$insert_id"_s, newUuid());
    props.set(u"time"_s, QDateTime::currentSecsSinceEpoch());
    props.set(u"$os"_s, operatingSystem);
    props.set(u"platform"_s, operatingSystem);
    if (const std::optional<QString> ip = m_ipService->ip()) {
        props.set(u"ip"_s, *ip);
    }
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        props.set(it.key(), it.value());
    }
    OrderedObject record;
    record.set(u"event"_s, event);
    record.setJson(u"properties"_s, props.toJson());
    m_queue.append({m_nextSequence++, record.toJson()});
    dropOverflow();
    if (m_queue.size() >= batchSize) {
        flush();
    }
}

QCoro::Task<> AnalyticsService::flush()
{
    if (m_queue.isEmpty() || m_token.isEmpty()) {
        co_return;
    }
    // Taken before sending, so an overlapping flush never sends these twice.
    QList<Event> batch = std::exchange(m_queue, {});
    QByteArray body = "[";
    for (const Event &event : std::as_const(batch)) {
        if (body.size() > 1) {
            body += ',';
        }
        body += event.json;
    }
    body += ']';

    const quint64 optOuts = m_optOuts;
    ++m_sending;
    const bool sent = co_await post(trackPath, body);
    if (m_closing) {
        co_return;
    }
    --m_sending;
    if (!sent && optOuts == m_optOuts) {
        putBack(std::move(batch));
    }
}

QCoro::Task<> AnalyticsService::optIn()
{
    m_enabled = true;
    if (!m_ipRequested && !m_token.isEmpty() && m_initialized) {
        m_ipRequested = true;
        m_ipService->fetchIpAddress();
    }
    const bool stored = co_await m_store->saveString(optInKey, u"true"_s);
    if (!stored) {
        qCWarning(lcAnalytics) << "The opt-in was not stored";
    }
}

QCoro::Task<> AnalyticsService::optOut()
{
    // Emptied before the store is written, so no flush in between sends what the user withdrew.
    m_enabled = false;
    m_queue.clear();
    ++m_optOuts;
    const bool stored = co_await m_store->saveString(optInKey, u"false"_s);
    if (!stored) {
        qCWarning(lcAnalytics) << "The opt-out was not stored";
    }
}

QJsonObject AnalyticsService::displayProperties() const
{
    return m_displays ? monitorProperties(m_displays()) : QJsonObject();
}

QCoro::Task<bool> AnalyticsService::post(QString path, QByteArray body)
{
    QNetworkRequest request(endpoint(m_config.apiUrl, path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "text/plain");
    ReplyPtr reply(m_http->post(request, body));
    m_inFlight.insert(reply.get());
    co_await reply.get();
    if (m_closing) {
        co_return false;
    }
    m_inFlight.remove(reply.get());

    // Only the path and the outcome: the body holds the project token and the user's address.
    if (reply->error() != QNetworkReply::NoError) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        qCWarning(lcAnalytics).nospace().noquote()
            << "POST " << path
            << " failed: " << (status.isValid() ? u"HTTP %1"_s.arg(status.toInt()) : reply->errorString());
        co_return false;
    }
    co_return true;
}

void AnalyticsService::putBack(QList<Event> batch)
{
    // Merged by recording order: ahead of what was recorded meanwhile, and in order even when
    // overlapping batches fail in another order than they were sent.
    QList<Event> merged;
    merged.reserve(batch.size() + m_queue.size());
    std::merge(batch.cbegin(), batch.cend(), m_queue.cbegin(), m_queue.cend(), std::back_inserter(merged),
        [](const Event &a, const Event &b) { return a.sequence < b.sequence; });
    m_queue = std::move(merged);
    dropOverflow();
}

void AnalyticsService::dropOverflow()
{
    const qsizetype excess = m_queue.size() - maxQueuedEvents;
    if (excess <= 0) {
        return;
    }
    m_queue.remove(0, excess);
    qCWarning(lcAnalytics) << "Dropped the" << excess << "oldest events: at most" << maxQueuedEvents
                           << "wait while sending fails";
}

} // namespace korvalen
