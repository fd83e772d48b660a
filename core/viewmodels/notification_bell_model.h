#pragma once

#include "core/models/notification_record.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>

#include <functional>

namespace korvalen {

class NotificationService;

// The toolbar bell: the badge and the newest rows of the signed-in user's notifications.
class NotificationBellModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY countsChanged)
    // "" without unread notifications, "99+" from 100 on.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY countsChanged)
    Q_PROPERTY(bool hasUnread READ hasUnread NOTIFY countsChanged)
    Q_PROPERTY(int count READ count NOTIFY countsChanged)

public:
    static constexpr int maxRows = 20;

    enum Role { MessageRole = Qt::UserRole + 1, IsReadRole, TimeAgoRole, ObjectIdRole, ReviewIdRole };

    explicit NotificationBellModel(NotificationService *service, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int unreadCount() const;
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] bool hasUnread() const { return unreadCount() > 0; }
    [[nodiscard]] int count() const { return rowCount(); }

    // The host's answer to a tapped row, e.g. opening its review.
    void setActivationHandler(std::function<void(const KorvalenNotification &)> handler);
    // Tests set the clock that "… ago" is measured against.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    Q_INVOKABLE void markAllAsRead();
    // Marks the row read (not awaited) and hands its notification to the host.
    Q_INVOKABLE void activate(int row);
    // Re-reads the times in words, e.g. when the flyout opens.
    Q_INVOKABLE void refreshTimes();

Q_SIGNALS:
    void countsChanged();
    void notificationActivated(const QString &notificationId, const QString &reviewId);

private:
    void reload();

    QPointer<NotificationService> m_service;
    QList<KorvalenNotification> m_rows;
    std::function<void(const KorvalenNotification &)> m_handler;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace korvalen
