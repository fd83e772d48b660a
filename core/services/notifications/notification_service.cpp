#include "core/services/notifications/notification_service.h"

#include "core/parse/live_query_client.h"
#include "core/services/notifications/desktop_notifier.h"
#include "core/services/parse_service.h"
#include "core/utils/logging.h"

#include <algorithm>

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isReadFlag(const KorvalenNotification &notification)
{
    return notification.object().value(u"isRead"_s) == QJsonValue(true);
}

parse::ParseQuery notificationsOf(const parse::ParseObject &user)
{
    parse::ParseQuery query(KorvalenNotification::className);
    query.equalTo(u"targetUser"_s, user).descending(u"createdAt"_s);
    return query;
}

} // namespace

NotificationService::NotificationService(ParseService *backend, DesktopNotifier *notifier, AppLifecycle *lifecycle,
                                         QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_notifier(notifier)
    , m_lifecycle(lifecycle)
{
}

NotificationService::~NotificationService() = default;

int NotificationService::unreadCount() const
{
    return int(std::count_if(m_notifications.cbegin(), m_notifications.cend(),
                             [](const KorvalenNotification &n) { return !isReadFlag(n); }));
}

void NotificationService::setLifecycleObserved(bool observed)
{
    disconnect(m_lifecycleConnection);
    if (!observed || !m_lifecycle) {
        return;
    }
    m_lifecycleState = m_lifecycle->state();
    m_lifecycleConnection = connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                                    [this](AppLifecycle::State state) { m_lifecycleState = state; });
}

QCoro::Task<> NotificationService::subscribe()
{
    const parse::ParseObject user = m_backend->currentUser();
    if (user.isNull()) {
        qCWarning(lcNotifications) << "subscribe: currentUser is null";
        co_return;
    }
    if (m_liveQuery) {
        // A second sign-in without a sign-out in between: start over for the new user.
        co_await unsubscribe();
    }
    setLifecycleObserved(true);
    co_await m_notifier->initialize();
    co_await loadNotifications();
    cleanupOldNotifications(); // not awaited: the live subscription need not wait for it

    parse::ParseClient *client = m_backend->client();
    m_liveQuery = std::make_unique<parse::LiveQueryClient>(client->config(),
                                                           [client] { return client->sessionToken(); });
    // Whatever was created while the connection was down arrives with the reload; the
    // created-event rule absorbs the overlap.
    connect(m_liveQuery.get(), &parse::LiveQueryClient::reconnected, this, [this] { loadNotifications(); });
    parse::LiveQueryClient *liveQuery = m_liveQuery.get();
    const auto subscribed = co_await liveQuery->subscribe(notificationsOf(user));
    if (liveQuery != m_liveQuery.get()) {
        co_return; // unsubscribed meanwhile
    }
    if (!subscribed) {
        qCCritical(lcNotifications).noquote()
            << "Failed to subscribe to notifications:" << subscribed.error().message;
        co_return;
    }
    m_subscription = subscribed.value();
    connect(m_subscription, &parse::LiveQuerySubscription::created, this, &NotificationService::onCreated);
    connect(m_subscription, &parse::LiveQuerySubscription::updated, this,
            [this](const parse::ParseObject &object, const parse::ParseObject &) { onUpdated(object); });
    connect(m_subscription, &parse::LiveQuerySubscription::deleted, this, &NotificationService::onDeleted);
}

QCoro::Task<> NotificationService::unsubscribe()
{
    setLifecycleObserved(false);
    if (m_subscription && m_liveQuery) {
        m_liveQuery->unsubscribe(m_subscription);
    }
    if (m_liveQuery) {
        m_liveQuery->close();
    }
    m_subscription = nullptr;
    m_liveQuery.reset();
    m_notifications.clear();
    Q_EMIT notificationsChanged();
    co_return;
}

QCoro::Task<> NotificationService::loadNotifications()
{
    const parse::ParseObject user = m_backend->currentUser();
    if (user.isNull()) {
        qCWarning(lcNotifications) << "_loadNotifications: currentUser is null";
        co_return;
    }
    parse::ParseQuery query = notificationsOf(user);
    query.limit(loadLimit).include(u"creator"_s).include(u"review"_s).include(u"review.repo"_s);
    const auto found = co_await m_backend->client()->find(query);
    if (!found) {
        qCCritical(lcNotifications).noquote() << "_loadNotifications failed:" << found.error().message;
        co_return;
    }
    QList<KorvalenNotification> loaded;
    loaded.reserve(found.value().size());
    for (const parse::ParseObject &object : found.value()) {
        loaded.append(KorvalenNotification(object));
    }
    m_notifications = loaded;
    Q_EMIT notificationsChanged();
}

QCoro::Task<int> NotificationService::deleteOlderThan(parse::ParseObject user, bool isRead, QDateTime before)
{
    parse::ParseQuery query(KorvalenNotification::className);
    query.equalTo(u"targetUser"_s, user).equalTo(u"isRead"_s, isRead).lessThan(u"createdAt"_s, before);
    const auto found = co_await m_backend->client()->find(query);
    if (!found) {
        throw std::runtime_error(found.error().message.toStdString());
    }
    for (const parse::ParseObject &object : found.value()) {
        const parse::Status removed = co_await m_backend->client()->remove(object);
        if (!removed) {
            throw std::runtime_error(removed.error().message.toStdString());
        }
    }
    co_return int(found.value().size());
}

QCoro::Task<> NotificationService::cleanupOldNotifications()
{
    const QPointer<NotificationService> self(this);
    const parse::ParseObject user = m_backend->currentUser();
    if (user.isNull()) {
        co_return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime readLimit = now.addDays(-readKeptDays);
    const QDateTime unreadLimit = now.addDays(-unreadKeptDays);
    try {
        const int read = co_await deleteOlderThan(user, true, readLimit);
        if (read > 0) {
            qCInfo(lcNotifications) << "Cleaned up" << read << "old read notifications";
        }
        const int unread = co_await deleteOlderThan(user, false, unreadLimit);
        if (unread > 0) {
            qCInfo(lcNotifications) << "Cleaned up" << unread << "old unread notifications";
        }
    } catch (const std::exception &e) {
        qCCritical(lcNotifications) << "Failed to cleanup old notifications:" << e.what();
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Works on the list of this moment, so what arrived live meanwhile stays.
    m_notifications.removeIf([&](const KorvalenNotification &n) {
        const std::optional<QDateTime> created = n.object().createdAt();
        if (!created) {
            return false;
        }
        return *created <= (isReadFlag(n) ? readLimit : unreadLimit);
    });
    Q_EMIT notificationsChanged();
}

void NotificationService::onCreated(const parse::ParseObject &object)
{
    const QString id = object.objectId();
    const bool known = std::any_of(m_notifications.cbegin(), m_notifications.cend(),
                                   [&](const KorvalenNotification &n) { return n.objectId() == id; });
    if (known) {
        return;
    }
    const KorvalenNotification notification(object);
    m_notifications.prepend(notification);
    Q_EMIT notificationsChanged();
    if (m_lifecycleState != AppLifecycle::State::resumed) {
        m_notifier->showNotification(notification.message(), u"Korvalen"_s);
    }
}

void NotificationService::onUpdated(const parse::ParseObject &object)
{
    for (KorvalenNotification &notification : m_notifications) {
        if (notification.objectId() == object.objectId()) {
            notification = KorvalenNotification(object);
            Q_EMIT notificationsChanged();
            return;
        }
    }
}

void NotificationService::onDeleted(const parse::ParseObject &object)
{
    const QString id = object.objectId();
    m_notifications.removeIf([&](const KorvalenNotification &n) { return n.objectId() == id; });
    Q_EMIT notificationsChanged();
}

QCoro::Task<bool> NotificationService::markAsRead(KorvalenNotification notification)
{
    const QPointer<NotificationService> self(this);
    // The object is shared with the list: put the flag back when the save fails, so the badge
    // keeps counting it.
    const bool wasRead = isReadFlag(notification);
    notification.setIsRead(true);
    const parse::Status saved = co_await m_backend->client()->save(notification.object());
    if (!saved) {
        notification.setIsRead(wasRead);
        qCWarning(lcNotifications).noquote() << "Marking a notification read failed:" << saved.error().message;
        co_return false;
    }
    if (self) {
        Q_EMIT notificationsChanged();
    }
    co_return true;
}

QCoro::Task<> NotificationService::markAllAsRead()
{
    const QPointer<NotificationService> self(this);
    const QList<KorvalenNotification> current = m_notifications;
    for (KorvalenNotification notification : current) {
        if (isReadFlag(notification)) {
            continue;
        }
        notification.setIsRead(true);
        const parse::Status saved = co_await m_backend->client()->save(notification.object());
        if (!saved) {
            notification.setIsRead(false);
            qCWarning(lcNotifications).noquote() << "Marking a notification read failed:" << saved.error().message;
        }
        if (!self) {
            co_return;
        }
    }
    Q_EMIT notificationsChanged();
}

QCoro::Task<std::optional<KorvalenNotification>> NotificationService::createNotification(
    QString message, parse::ParseObject review, parse::ParseObject targetUser, NotificationType type)
{
    const parse::ParseObject user = m_backend->currentUser();
    if (user.isNull() || targetUser.objectId() == user.objectId()) {
        co_return std::nullopt;
    }
    KorvalenNotification notification;
    notification.setTargetUser(targetUser);
    notification.setCreator(user);
    notification.setReview(review);
    notification.setMessage(message);
    notification.setType(type);
    notification.setIsRead(false);
    const parse::Status saved = co_await m_backend->client()->save(notification.object());
    if (!saved) {
        qCWarning(lcNotifications).noquote() << "Creating a notification failed:" << saved.error().message;
        co_return std::nullopt;
    }
    co_return notification;
}

QCoro::Task<> NotificationService::notifyUsers(QString message, parse::ParseObject review, NotificationType type,
                                               QList<parse::ParseObject> users)
{
    for (const parse::ParseObject &user : users) {
        co_await createNotification(message, review, user, type);
    }
}

} // namespace korvalen
