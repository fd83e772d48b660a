#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace korvalen {

// Maps a service type to a singleton made by its factory on the first lookup. Registering makes
// nothing; a factory may look up other services, which are then made first.
class ServiceLocator
{
public:
    ServiceLocator() = default;
    ~ServiceLocator();
    Q_DISABLE_COPY_MOVE(ServiceLocator)

    // `factory(ServiceLocator &)` answers a std::unique_ptr to a T (or to a type derived from T).
    template<typename T, typename Factory>
    void registerLazySingleton(Factory factory)
    {
        add(typeid(T), [factory = std::move(factory)](ServiceLocator &locator) -> void * {
            std::unique_ptr<T> service = factory(locator);
            return locator.keep(std::move(service));
        });
    }

    // Makes a lookup of T answer the singleton registered as Impl: one object, two names.
    template<typename T, typename Impl>
    void registerAlias()
    {
        add(typeid(T), [](ServiceLocator &locator) -> void * { return static_cast<T *>(locator.get<Impl>()); });
    }

    template<typename T>
    T *get()
    {
        return static_cast<T *>(resolve(typeid(T)));
    }

    template<typename T>
    [[nodiscard]] bool isCreated() const
    {
        const auto it = m_entries.find(typeid(T));
        return it != m_entries.end() && it->second.instance;
    }

    // Keeps an object that a factory made for its service's private use, as long as the services.
    template<typename T>
    T *keep(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        m_owned.push_back(std::shared_ptr<T>(std::move(object)));
        return raw;
    }

    // Destroys every service, newest first, and forgets the registrations.
    void reset();

private:
    struct Entry
    {
        std::function<void *(ServiceLocator &)> factory;
        void *instance = nullptr;
        bool creating = false;
    };

    void add(std::type_index type, std::function<void *(ServiceLocator &)> factory);
    void *resolve(std::type_index type);

    std::map<std::type_index, Entry> m_entries;
    // In creation order, so that a service goes before those it was made from.
    std::vector<std::shared_ptr<void>> m_owned;
};

// The process's registry, filled by setupLocator() before any lookup.
extern ServiceLocator locator;

} // namespace korvalen
