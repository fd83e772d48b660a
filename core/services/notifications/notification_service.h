#pragma once

#include "core/models/enums.h"
#include "core/models/notification_record.h"
#include "core/services/app_lifecycle.h"
#include "core/services/live_notifications.h"
#include "core/parse/live_query_client.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace korvalen {

class DesktopNotifier;
class ParseService;

// The signed-in user's notifications: loaded at subscription, followed live, old ones removed,
// and a desktop notification for each new one while the window is not in front.
class NotificationService : public QObject, public LiveNotifications
{
    Q_OBJECT

public:
    static constexpr int loadLimit = 50;
    static constexpr int readKeptDays = 7;
    static constexpr int unreadKeptDays = 30;

    NotificationService(ParseService *backend, DesktopNotifier *notifier, AppLifecycle *lifecycle,
                        QObject *parent = nullptr);
    ~NotificationService() override;

    QCoro::Task<> subscribe() override;
    QCoro::Task<> unsubscribe() override;

    [[nodiscard]] const QList<KorvalenNotification> &notifications() const { return m_notifications; }
    [[nodiscard]] int unreadCount() const;
    [[nodiscard]] AppLifecycle::State lifecycleState() const { return m_lifecycleState; }
    [[nodiscard]] bool isSubscribed() const { return m_subscription != nullptr; }

    QCoro::Task<bool> markAsRead(KorvalenNotification notification);
    QCoro::Task<> markAllAsRead();
    // Nothing for the signed-in user themself, nor when nobody is signed in or the save fails.
    QCoro::Task<std::optional<KorvalenNotification>> createNotification(QString message, parse::ParseObject review,
                                                                        parse::ParseObject targetUser,
                                                                        NotificationType type);
    QCoro::Task<> notifyUsers(QString message, parse::ParseObject review, NotificationType type,
                              QList<parse::ParseObject> users);

    QCoro::Task<> loadNotifications();
    QCoro::Task<> cleanupOldNotifications();

    // The live subscription's events; a created object already in the list changes nothing.
    void onCreated(const parse::ParseObject &object);
    void onUpdated(const parse::ParseObject &object);
    void onDeleted(const parse::ParseObject &object);

Q_SIGNALS:
    void notificationsChanged();

private:
    void setLifecycleObserved(bool observed);
    QCoro::Task<int> deleteOlderThan(parse::ParseObject user, bool isRead, QDateTime before);

    ParseService *m_backend;
    DesktopNotifier *m_notifier;
    AppLifecycle *m_lifecycle;
    AppLifecycle::State m_lifecycleState = AppLifecycle::State::resumed;
    QMetaObject::Connection m_lifecycleConnection;
    QList<KorvalenNotification> m_notifications;
    std::unique_ptr<parse::LiveQueryClient> m_liveQuery;
    QPointer<parse::LiveQuerySubscription> m_subscription;
};

} // namespace korvalen
