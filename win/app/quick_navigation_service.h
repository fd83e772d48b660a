#pragma once

#include "core/services/navigation_service.h"

#include <QObject>

namespace korvalen {

// The navigation service of the Qt Quick window: asks the window's page stack (AppRouter) to
// change pages. The current route is kept here so that the move is known before it is drawn.
class QuickNavigationService
    : public QObject
    , public NavigationService
{
    Q_OBJECT
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentRouteChanged)

public:
    explicit QuickNavigationService(QObject *parent = nullptr);

    [[nodiscard]] QString currentRoute() const { return m_currentRoute; }
    [[nodiscard]] static bool isRoute(const QString &route);

    void replace(const QString &route) override;
    void clearStackAndShow(const QString &route) override;

Q_SIGNALS:
    void currentRouteChanged();
    void replaceRequested(const QString &route);
    void clearStackAndShowRequested(const QString &route);

private:
    bool accept(const QString &route);

    QString m_currentRoute;
};

} // namespace korvalen
