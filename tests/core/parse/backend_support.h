#pragma once

// Helpers for the tests that talk to the backend `make test` starts.

#include "core/parse/parse_client.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace korvalen::parse::test {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Generous: a slow, loaded machine must not fail a test, and a hang must not stop the run.
constexpr std::chrono::milliseconds kTimeout = 60s;

// Meets the server's rules: 8 characters, upper and lower case, a digit.
inline const QString kPassword = u"Korvalen-Test-1"_s;

struct Backend
{
    ParseConfig config;
    QString controlScript; // KORVALEN_TEST_BACKEND_CTL: `stop` / `start`
};

// The backend from the environment, or nothing when the test runs outside `make test`.
inline std::optional<Backend> testBackend()
{
    const QString path = qEnvironmentVariable("KORVALEN_TEST_CLIENT_CONFIG");
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QFile file(path);
    const QJsonObject json =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    return Backend{
        {QUrl(json.value("serverUrl"_L1).toString()), json.value("appId"_L1).toString(),
            json.value("clientKey"_L1).toString(), QUrl(json.value("liveQueryUrl"_L1).toString())},
        qEnvironmentVariable("KORVALEN_TEST_BACKEND_CTL"),
    };
}

#define KORVALEN_REQUIRE_BACKEND(backend)                                                                              \
    do {                                                                                                               \
        if (!(backend)) {                                                                                              \
            QSKIP("Needs the backend that `make test` starts (KORVALEN_TEST_CLIENT_CONFIG is not set)");               \
        }                                                                                                              \
        QVERIFY2((backend)->config.serverUrl.isValid() && !(backend)->config.appId.isEmpty(),                          \
            "KORVALEN_TEST_CLIENT_CONFIG does not name a readable client configuration");                              \
    } while (false)

template<typename T>
QCoro::Task<> deliverTo(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    out->emplace(co_await task);
}

// Runs `task` in the event loop until it finishes; empty when it did not finish in time. The
// task keeps running after a time-out, so nothing it touches may be freed by the caller's return.
template<typename T>
std::optional<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = kTimeout)
{
    auto out = std::make_shared<std::optional<T>>();
    deliverTo(std::move(task), out);
    // A time-out shows as the empty result.
    [[maybe_unused]] const bool finished =
        QTest::qWaitFor([&] { return out->has_value(); }, static_cast<int>(timeout.count()));
    return std::move(*out);
}

inline QByteArray describe(const ParseError &error)
{
    return u"kind %1, HTTP %2, code %3: %4"_s.arg(static_cast<int>(error.kind))
        .arg(error.httpStatus)
        .arg(error.code)
        .arg(error.message)
        .toUtf8();
}

template<typename T>
QByteArray describe(const std::optional<Result<T>> &result)
{
    if (!result) {
        return "no answer within the time-out";
    }
    return result->ok() ? QByteArray("succeeded") : "failed: " + describe(result->error());
}

template<typename T>
QCoro::Task<Status> toStatus(QCoro::Task<Result<T>> task)
{
    const auto result = co_await task;
    if (!result) {
        co_return result.error();
    }
    co_return Done{};
}

// Makes an account through the signUp function (as the app does) and signs it in on `client`.
inline QCoro::Task<Result<ParseObject>> signUpAndLogIn(ParseClient *client, QString email)
{
    const QJsonObject params{
        {"email"_L1, email}, {"password"_L1, kPassword}, {"displayName"_L1, email.section(u'@', 0, 0)}};
    const auto created = co_await client->callFunction(u"signUp"_s, params);
    if (!created) {
        co_return created.error();
    }
    if (created.value().toObject().value("created"_L1) != QJsonValue(true)) {
        co_return ParseError::badAnswer(u"signUp did not answer {\"created\": true}"_s);
    }
    co_return co_await client->logIn(email, kPassword);
}

inline QString uniqueEmail(const QString &tag)
{
    return u"%1-%2@example.com"_s.arg(tag, QUuid::createUuid().toString(QUuid::Id128));
}

inline QString uniqueText(const QString &tag)
{
    return tag + u'-' + QUuid::createUuid().toString(QUuid::Id128);
}

// A loopback port that nothing listens on.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace korvalen::parse::test

// Awaits a Result-returning task into `name` (its value) and fails the test unless it succeeded.
#define AWAIT_OK(name, task)                                                                                           \
    auto name##Answer = ::korvalen::parse::test::awaitTask(task);                                                      \
    QVERIFY2(name##Answer &&name##Answer->ok(), ::korvalen::parse::test::describe(name##Answer).constData());          \
    [[maybe_unused]] auto &name = name##Answer->value()

// Awaits a task that must fail, into `name` (its ParseError).
#define AWAIT_ERROR(name, task)                                                                                        \
    const auto name##Answer = ::korvalen::parse::test::awaitTask(task);                                                \
    QVERIFY2(name##Answer && !name##Answer->ok(),                                                                      \
        (QByteArray("expected a failure, got: ") + ::korvalen::parse::test::describe(name##Answer)).constData());      \
    [[maybe_unused]] const ::korvalen::parse::ParseError &name = name##Answer->error()
