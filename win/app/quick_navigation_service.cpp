#include "win/app/quick_navigation_service.h"

#include "core/utils/logging.h"

#include <algorithm>
#include <array>

namespace korvalen {

QuickNavigationService::QuickNavigationService(QObject *parent)
    : QObject(parent)
    , m_currentRoute(routes::startup.toString())
{
}

bool QuickNavigationService::isRoute(const QString &route)
{
    static constexpr std::array known{routes::startup, routes::login, routes::signup, routes::home};
    return std::find(known.begin(), known.end(), route) != known.end();
}

void QuickNavigationService::replace(const QString &route)
{
    if (accept(route)) {
        Q_EMIT replaceRequested(route);
    }
}

void QuickNavigationService::clearStackAndShow(const QString &route)
{
    if (accept(route)) {
        Q_EMIT clearStackAndShowRequested(route);
    }
}

bool QuickNavigationService::accept(const QString &route)
{
    if (!isRoute(route)) {
        qCWarning(lcApp) << "No such route:" << route;
        return false;
    }
    if (m_currentRoute != route) {
        m_currentRoute = route;
        Q_EMIT currentRouteChanged();
    }
    return true;
}

} // namespace korvalen
