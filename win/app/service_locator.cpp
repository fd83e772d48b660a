#include "win/app/service_locator.h"

namespace korvalen {

ServiceLocator locator;

ServiceLocator::~ServiceLocator()
{
    reset();
}

void ServiceLocator::reset()
{
    while (!m_owned.empty()) {
        m_owned.pop_back();
    }
    m_entries.clear();
}

void ServiceLocator::add(std::type_index type, std::function<void *(ServiceLocator &)> factory)
{
    const auto [it, added] = m_entries.try_emplace(type, Entry{std::move(factory)});
    if (!added) {
        qFatal("ServiceLocator: %s is registered twice", type.name());
    }
}

void *ServiceLocator::resolve(std::type_index type)
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end()) {
        qFatal("ServiceLocator: %s is not registered", type.name());
    }
    Entry &entry = it->second;
    if (!entry.instance) {
        if (entry.creating) {
            qFatal("ServiceLocator: %s depends on itself", type.name());
        }
        entry.creating = true;
        // A std::map keeps `entry` in place across the lookups the factory makes.
        void *instance = entry.factory(*this);
        entry.creating = false;
        entry.instance = instance;
    }
    return entry.instance;
}

} // namespace korvalen
