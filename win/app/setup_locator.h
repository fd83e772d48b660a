#pragma once

#include "core/parse/parse_config.h"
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
};

// The OS secret store and the backend this binary was built against.
LocatorOptions defaultLocatorOptions();

// Registers every service; makes none. Called once, before any lookup.
void setupLocator(ServiceLocator &registry = locator, LocatorOptions options = defaultLocatorOptions());

} // namespace korvalen
