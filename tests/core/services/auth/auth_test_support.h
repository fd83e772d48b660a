#pragma once

#include "core/services/platform_config.h"
#include "core/viewmodels/async_helpers.h"
#include "tests/fakes/fake_http_server.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace korvalen::testing {

// What a task ended with: its value, or the text of what it threw.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::optional<QString> failure;
};

// Awaits a task and keeps what it threw rather than passing it on.
template<typename T>
QCoro::Task<Outcome<T>> captureOutcome(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        T value = co_await std::move(task);
        outcome.value.emplace(std::move(value));
    } catch (const std::exception &e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

// Runs a task to its end in an event loop. The limit only keeps a broken case from hanging.
template<typename T>
Outcome<T> outcomeOf(QCoro::Task<T> task)
{
    auto result = QCoro::waitFor(awaitWithin(captureOutcome(std::move(task)), std::chrono::seconds(30)));
    if (!result) {
        qFatal("A task did not finish");
    }
    return std::move(*result);
}

// Every platform address on one fake server, each under a prefix of its own.
inline PlatformConfig configFor(const FakeHttpServer &server)
{
    PlatformConfig config;
    config.githubApiUrl = server.url(QStringLiteral("/github-api"));
    config.githubAuthorizeUrl = server.url(QStringLiteral("/login/oauth/authorize"));
    config.githubTokenUrl = server.url(QStringLiteral("/login/oauth/access_token"));
    config.githubClientId = QStringLiteral("Iv1.0123456789abcdef");
    config.githubClientSecret = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    config.gitlabApiUrl = server.url(QStringLiteral("/gitlab/api/v4"));
    config.gitlabTokenPage = QUrl(QStringLiteral("https://gitlab.example/tokens"));
    config.bitbucketApiUrl = server.url(QStringLiteral("/bitbucket/2.0/"));
    config.bitbucketTokenPage = QUrl(QStringLiteral("https://bitbucket.example/tokens"));
    return config;
}

} // namespace korvalen::testing
