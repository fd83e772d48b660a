#include "win/app/setup_locator.h"

#include "core/parse/parse_client.h"
#include "core/services/app_lifecycle.h"
#include "core/services/backend_config.h"
#include "core/services/dialog_service.h"
#include "core/services/keychain_secret_store.h"
#include "core/services/keychain_session_store.h"
#include "core/services/live_notifications.h"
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
#include "win/app/quick_dialog_service.h"
#include "win/app/quick_navigation_service.h"

namespace korvalen {

LocatorOptions defaultLocatorOptions()
{
    const BackendConfig backend = BackendConfig::fromBuild();
    return {
        .secretStore = [] { return std::make_unique<KeychainSecretStore>(); },
        .parseConfig = {backend.serverUrl, backend.appId, backend.clientKey, backend.liveQueryUrl},
    };
}

void setupLocator(ServiceLocator &registry, LocatorOptions options)
{
    std::function<std::unique_ptr<SecretStore>()> makeSecretStore = std::move(options.secretStore);
    if (!makeSecretStore) {
        makeSecretStore = [] { return std::make_unique<KeychainSecretStore>(); };
    }

    registry.registerLazySingleton<SecureStorageService>(
        [makeSecretStore = std::move(makeSecretStore)](
            ServiceLocator &) { return std::make_unique<SecureStorageService>(makeSecretStore()); });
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
    registry.registerLazySingleton<DialogService>(
        [](ServiceLocator &) { return std::make_unique<QuickDialogService>(); });
    registry.registerLazySingleton<ThemeService>(
        [](ServiceLocator &services) { return std::make_unique<ThemeService>(services.get<SecureStorageService>()); });
    registry.registerLazySingleton<SidebarService>([](ServiceLocator &services) {
        return std::make_unique<SidebarService>(services.get<SecureStorageService>());
    });
    // Stand-ins until the notification and analytics services exist.
    registry.registerLazySingleton<LiveNotifications>(
        [](ServiceLocator &) { return std::make_unique<NoLiveNotifications>(); });
    registry.registerLazySingleton<UsageAnalytics>(
        [](ServiceLocator &) { return std::make_unique<NoUsageAnalytics>(); });
}

} // namespace korvalen
