#include "core/viewmodels/notification_bell_model.h"

#include "core/services/notifications/notification_service.h"
#include "core/utils/time_ago.h"

namespace korvalen {

NotificationBellModel::NotificationBellModel(NotificationService *service, QObject *parent)
    : QAbstractListModel(parent)
    , m_service(service)
{
    if (m_service) {
        connect(m_service, &NotificationService::notificationsChanged, this, &NotificationBellModel::reload);
    }
    reload();
}

void NotificationBellModel::reload()
{
    beginResetModel();
    m_rows = m_service ? m_service->notifications().mid(0, maxRows) : QList<KorvalenNotification>();
    endResetModel();
    Q_EMIT countsChanged();
}

int NotificationBellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotificationBellModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const KorvalenNotification &row = m_rows.at(index.row());
    switch (role) {
    case MessageRole: return row.message();
    case IsReadRole: return row.object().value(QStringLiteral("isRead")) == QJsonValue(true);
    case TimeAgoRole: {
        const std::optional<QDateTime> created = row.object().createdAt();
        return created ? timeAgo(*created, m_now()) : QString();
    }
    case ObjectIdRole: return row.objectId();
    case ReviewIdRole: return row.review().objectId();
    default: return {};
    }
}

QHash<int, QByteArray> NotificationBellModel::roleNames() const
{
    return {{MessageRole, "message"}, {IsReadRole, "isRead"}, {TimeAgoRole, "timeAgo"},
            {ObjectIdRole, "objectId"}, {ReviewIdRole, "reviewId"}};
}

int NotificationBellModel::unreadCount() const
{
    return m_service ? m_service->unreadCount() : 0;
}

QString NotificationBellModel::badgeText() const
{
    const int unread = unreadCount();
    if (unread <= 0) {
        return {};
    }
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

void NotificationBellModel::setActivationHandler(std::function<void(const KorvalenNotification &)> handler)
{
    m_handler = std::move(handler);
}

void NotificationBellModel::markAllAsRead()
{
    if (m_service) {
        m_service->markAllAsRead();
    }
}

void NotificationBellModel::activate(int row)
{
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    const KorvalenNotification notification = m_rows.at(row);
    if (m_service && notification.object().value(QStringLiteral("isRead")) != QJsonValue(true)) {
        m_service->markAsRead(notification); // not awaited: the host opens the review meanwhile
    }
    if (m_handler) {
        m_handler(notification);
    }
    Q_EMIT notificationActivated(notification.objectId(), notification.review().objectId());
}

void NotificationBellModel::refreshTimes()
{
    if (!m_rows.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {TimeAgoRole});
    }
}

} // namespace korvalen
