#pragma once

// One signed-in person of the backend `make test` starts, with their own client and service.

#include "core/services/parse_service.h"
#include "core/services/secure_storage_service.h"
#include "tests/core/parse/backend_support.h"

namespace korvalen::test {

struct Person
{
    Person(const parse::ParseConfig &config, const QString &tag)
        : storage(std::make_unique<MemorySecretStore>()), client(&sessions), service(&storage, &client, config)
    {
        QCoro::waitFor(service.initialize());
        email = parse::test::uniqueEmail(tag);
        const auto created = parse::test::awaitTask(service.signUp(email, parse::test::kPassword, tag));
        signedIn = created && created->ok()
            && parse::test::awaitTask(service.login(email, parse::test::kPassword)).value_or(false);
    }

    parse::ParseObject user() const { return service.currentUser(); }

    parse::MemorySessionStore sessions;
    SecureStorageService storage;
    parse::ParseClient client;
    ParseService service;
    QString email;
    bool signedIn = false;
};

template<typename T>
T must(std::optional<T> value)
{
    if (!value)
        qFatal("a backend step gave nothing");
    return std::move(*value);
}

} // namespace korvalen::test
