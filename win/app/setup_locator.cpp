#include "win/app/setup_locator.h"

#include "core/parse/parse_client.h"
#include "core/services/analytics/analytics_service.h"
#include "core/services/analytics/ip_address_service.h"
#include "core/services/app_lifecycle.h"
#include "core/services/auth/bitbucket_auth_service.h"
#include "core/services/auth/browser_auth_flow.h"
#include "core/services/auth/git_auth_service.h"
#include "core/services/auth/github_auth_service.h"
#include "core/services/auth/gitlab_auth_service.h"
#include "core/services/backend_config.h"
#include "core/services/dialog_service.h"
#include "core/services/keychain_secret_store.h"
#include "core/services/keychain_session_store.h"
#include "core/services/live_notifications.h"
#include "core/services/notifications/notification_service.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/services/platform_config.h"
#include "core/services/platforms/cloud_vendor_api_service.h"
#include "core/services/platforms/git_api_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/sidebar_service.h"
#include "core/services/storage_service.h"
#include "core/services/theme_service.h"
#include "core/services/usage_analytics.h"
#include "core/viewmodels/add_account_viewmodel.h"
#include "core/viewmodels/update_token_viewmodel.h"
#include "win/app/quick_dialog_service.h"
#include "win/app/quick_navigation_service.h"
#include "win/services/local_desktop_notifier.h"

#include <QDesktopServices>

#include <QGuiApplication>
#include <QScreen>

namespace korvalen {

namespace {

// The monitors for the analytics' "App Opened", in device pixels as core expects them.
QList<DisplayInfo> connectedDisplays()
{
    QList<DisplayInfo> displays;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        displays.append({(QSizeF(screen->size()) * ratio).toSize(), ratio});
    }
    return displays;
}

} // namespace

LocatorOptions defaultLocatorOptions()
{
    const BackendConfig backend = BackendConfig::fromBuild();
    return {
        .secretStore = [] { return std::make_unique<KeychainSecretStore>(); },
        .parseConfig = {backend.serverUrl, backend.appId, backend.clientKey, backend.liveQueryUrl},
        .platforms = PlatformConfig::fromBuild(),
        .openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); },
    };
}

void setupLocator(ServiceLocator &registry, LocatorOptions options)
{
    std::function<std::unique_ptr<SecretStore>()> makeSecretStore = std::move(options.secretStore);
    if (!makeSecretStore) {
        makeSecretStore = [] { return std::make_unique<KeychainSecretStore>(); };
    }

    const PlatformConfig platforms = options.platforms;
    const UrlOpener openUrl = options.openUrl;

    registry.registerLazySingleton<SecureStorageService>(
        [makeSecretStore = std::move(makeSecretStore), hosts = platforms.webHosts](
            ServiceLocator &) { return std::make_unique<SecureStorageService>(makeSecretStore(), nullptr, hosts); });
    registry.registerAlias<StorageService, SecureStorageService>();
    registry.registerLazySingleton<ParseService>([config = options.parseConfig](ServiceLocator &services) {
        auto *storage = services.get<SecureStorageService>();
        // The session token is a credential: it stays in the same secret store as the settings.
        auto *sessionStore = services.keep(std::make_unique<KeychainSessionStore>(storage->secretStore()));
        auto *client = services.keep(std::make_unique<parse::ParseClient>(sessionStore));
        return std::make_unique<ParseService>(storage, client, config);
    });
    registry.registerLazySingleton<GitApiService>(
        [](ServiceLocator &) { return std::make_unique<GitApiService>(PlatformConfig::fromBuild()); });
    registry.registerLazySingleton<VendorApiService>([](ServiceLocator &services) {
        return std::make_unique<CloudVendorApiService>(services.get<ParseService>());
    });
    registry.registerLazySingleton<AppLifecycle>([](ServiceLocator &) { return std::make_unique<AppLifecycle>(); });
    registry.registerLazySingleton<NavigationService>(
        [](ServiceLocator &) { return std::make_unique<QuickNavigationService>(); });
    registry.registerLazySingleton<DialogService>([platforms, openUrl](ServiceLocator &services) {
        // The dialogs' view models look their services up when a dialog opens.
        return std::make_unique<QuickDialogService>(QuickDialogService::ViewModels{
            .addAccount =
                [&services, platforms, openUrl] {
                    return std::make_unique<AddAccountViewModel>(
                        AddAccountViewModel::Services{.auth = services.get<GitAuthService>(),
                            .storage = services.get<SecureStorageService>(),
                            .browser = services.get<BrowserAuthFlow>(),
                            .openUrl = openUrl,
                            .bitbucketTokenPage = platforms.bitbucketTokenPage,
                            .gitlabTokenPage = platforms.gitlabTokenPage});
                },
            .updateToken =
                [&services] {
                    return std::make_unique<UpdateTokenViewModel>(UpdateTokenViewModel::Services{
                        .auth = services.get<GitAuthService>(), .storage = services.get<SecureStorageService>()});
                },
        });
    });
    registry.registerLazySingleton<ThemeService>(
        [](ServiceLocator &services) { return std::make_unique<ThemeService>(services.get<SecureStorageService>()); });
    registry.registerLazySingleton<SidebarService>([](ServiceLocator &services) {
        return std::make_unique<SidebarService>(services.get<SecureStorageService>());
    });
    registry.registerLazySingleton<DesktopNotifier>(
        [](ServiceLocator &) { return std::make_unique<LocalDesktopNotifier>(); });
    registry.registerLazySingleton<NotificationService>([](ServiceLocator &services) {
        return std::make_unique<NotificationService>(
            services.get<ParseService>(), services.get<DesktopNotifier>(), services.get<AppLifecycle>());
    });
    registry.registerAlias<LiveNotifications, NotificationService>();
    // The browser sign-in is shared: the program hands every callback address to this one.
    registry.registerLazySingleton<BrowserAuthFlow>(
        [openUrl](ServiceLocator &) { return std::make_unique<BrowserAuthFlow>(openUrl); });
    registry.registerLazySingleton<GithubAuthService>([platforms](ServiceLocator &services) {
        return std::make_unique<GithubAuthService>(platforms, services.get<BrowserAuthFlow>());
    });
    registry.registerLazySingleton<BitbucketAuthService>(
        [platforms](ServiceLocator &) { return std::make_unique<BitbucketAuthService>(platforms); });
    registry.registerLazySingleton<GitlabAuthService>(
        [platforms](ServiceLocator &) { return std::make_unique<GitlabAuthService>(platforms); });
    // With services of its own, not the three above.
    registry.registerLazySingleton<GitAuthService>([platforms](ServiceLocator &services) {
        return std::make_unique<GitAuthService>(platforms, services.get<BrowserAuthFlow>());
    });
    registry.registerLazySingleton<IpAddressService>(
        [](ServiceLocator &) { return std::make_unique<IpAddressService>(AnalyticsConfig::fromBuild().ipEchoUrl); });
    registry.registerLazySingleton<AnalyticsService>([](ServiceLocator &services) {
        return std::make_unique<AnalyticsService>(services.get<IpAddressService>(), services.get<SecureStorageService>(),
                                                  services.get<AppLifecycle>(), AnalyticsConfig::fromBuild(),
                                                  connectedDisplays);
    });
    registry.registerAlias<UsageAnalytics, AnalyticsService>();
}

} // namespace korvalen
