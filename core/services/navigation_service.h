#pragma once

#include <QString>
#include <QStringView>

namespace korvalen {

// The program's four top-level routes.
namespace routes {
inline constexpr QStringView startup = u"/";
inline constexpr QStringView login = u"/login-view";
inline constexpr QStringView signup = u"/signup-view";
inline constexpr QStringView home = u"/home-view";
} // namespace routes

// Moves the window between the top-level routes; the UI owns the page stack behind it.
class NavigationService
{
public:
    virtual ~NavigationService() = default;

    // Replaces the current page, so going back never returns to it.
    virtual void replace(const QString &route) = 0;
    // Drops every page and shows the route alone, e.g. after signing out.
    virtual void clearStackAndShow(const QString &route) = 0;
};

} // namespace korvalen
