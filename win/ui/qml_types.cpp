#include "win/ui/qml_types.h"

#include "core/services/dialog_service.h"
#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/notifications/notification_service.h"
#include "core/services/parse_service.h"
#include "core/services/usage_analytics.h"
#include "core/services/secure_storage_service.h"
#include "win/app/service_locator.h"
#include "win/services/image_resizer.h"

#include <QJSEngine>

namespace korvalen {

namespace {

// The registry keeps the service; the QML engine must never delete it.
template<typename T>
T *shared(T *service)
{
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

// The window's own implementations, whatever the registry was given to build.
template<typename Quick, typename Contract>
Quick *quick()
{
    auto *service = dynamic_cast<Quick *>(locator.get<Contract>());
    if (!service) {
        qFatal("The registered %s is not the Qt Quick one", typeid(Contract).name());
    }
    return shared(service);
}

} // namespace

ThemeService *ThemeServiceForeign::create(QQmlEngine *, QJSEngine *)
{
    return shared(locator.get<ThemeService>());
}

SidebarService *SidebarServiceForeign::create(QQmlEngine *, QJSEngine *)
{
    return shared(locator.get<SidebarService>());
}

QuickNavigationService *NavigationForeign::create(QQmlEngine *, QJSEngine *)
{
    return quick<QuickNavigationService, NavigationService>();
}

QuickDialogService *DialogsForeign::create(QQmlEngine *, QJSEngine *)
{
    return quick<QuickDialogService, DialogService>();
}

QmlStartupViewModel::QmlStartupViewModel(QObject *parent)
    : StartupViewModel({.navigation = locator.get<NavigationService>(),
                           .parse = locator.get<ParseService>(),
                           .notifications = locator.get<LiveNotifications>(),
                           .analytics = locator.get<UsageAnalytics>()},
        parent)
{
}

QmlLoginViewModel::QmlLoginViewModel(QObject *parent)
    : LoginViewModel({.navigation = locator.get<NavigationService>(),
                         .parse = locator.get<ParseService>(),
                         .analytics = locator.get<UsageAnalytics>(),
                         .notifications = locator.get<LiveNotifications>()},
        parent)
{
}

QmlSignupViewModel::QmlSignupViewModel(QObject *parent)
    : SignupViewModel({.navigation = locator.get<NavigationService>(),
                          .dialogs = locator.get<DialogService>(),
                          .parse = locator.get<ParseService>(),
                          .analytics = locator.get<UsageAnalytics>()},
        parent)
{
}

QmlHomeViewModel::QmlHomeViewModel(QObject *parent)
    : HomeViewModel({.navigation = locator.get<NavigationService>(),
                        .parse = locator.get<ParseService>(),
                        .notifications = locator.get<LiveNotifications>()},
        parent)
{
}

QmlNotificationBellModel::QmlNotificationBellModel(QObject *parent)
    : NotificationBellModel(locator.get<NotificationService>(), parent)
{
}

QmlAccountViewModel::QmlAccountViewModel(QObject *parent)
    : AccountViewModel({.parse = locator.get<ParseService>(),
                           .storage = locator.get<SecureStorageService>(),
                           .notifications = locator.get<LiveNotifications>(),
                           .navigation = locator.get<NavigationService>(),
                           .dialogs = locator.get<DialogService>()},
        parent)
{
}

QmlEditProfileViewModel::QmlEditProfileViewModel(QObject *parent)
    : EditProfileViewModel(locator.get<ParseService>(), &resizeImage, parent)
{
}

} // namespace korvalen
