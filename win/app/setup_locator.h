#pragma once

#include "core/parse/parse_config.h"
#include "core/services/auth/browser_auth_flow.h"
#include "core/services/platform_config.h"
#include "win/app/service_locator.h"

#include <functional>
#include <memory>

namespace korvalen {

class SecretStore;

struct LocatorOptions
{
    // Where settings and the backend session are kept: the OS secret store unless a test gives
    // another.
    std::function<std::unique_ptr<SecretStore>()> secretStore;
    parse::ParseConfig parseConfig;
    // The hosting platforms' addresses and this program's OAuth client.
    PlatformConfig platforms{};
    // Opens web pages and the browser sign-in: the desktop's browser unless a test gives another.
    UrlOpener openUrl{};
};

// The OS secret store and the backend this binary was built against.
LocatorOptions defaultLocatorOptions();

// Registers every service; makes none. Called once, before any lookup.
void setupLocator(ServiceLocator &registry = locator, LocatorOptions options = defaultLocatorOptions());

} // namespace korvalen
