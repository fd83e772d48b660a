#pragma once

// Runs the platform clients' coroutines in the test's event loop and names the cases shared by
// the three platform tests.

#include "core/models/account.h"
#include "core/services/platforms/platform_api_error.h"
#include "core/services/platforms/platform_api_service.h"
#include "tests/fakes/fake_http_server.h"

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>

namespace korvalen::testing {

using namespace Qt::StringLiterals;

template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}

// Generous, so a loaded machine never fails a test; the fake answers at once.
constexpr int kTimeoutMs = 60000;

// Runs `task` in the event loop until it ends (or the time-out passes: `finished` stays false).
template<typename T>
Outcome<T> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    capture(std::move(task), out);
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return out->finished; }, kTimeoutMs);
    return *out;
}

inline QByteArray describe(const std::exception_ptr &error)
{
    if (!error)
        return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QByteArray("error: ") + exception.what();
    } catch (...) {
        return "an error that is no std::exception";
    }
}

inline Repository repositoryOf(Platform platform, const QString &fullName)
{
    Repository repository;
    repository.platform = platform;
    repository.name = fullName;
    repository.fullName = fullName;
    return repository;
}

template<typename E>
std::optional<E> errorAs(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E &expected) {
        return expected;
    } catch (...) {
        return std::nullopt;
    }
}

inline Account oauthAccount(Platform platform, const QString &token = u"secret-token"_s)
{
    Account account;
    account.platform = platform;
    account.authentication = Authentication::oauth2;
    account.username = u"octo"_s;
    account.token = token;
    return account;
}

// "path?query" of every request, in order.
inline QStringList requestLines(const FakeHttpServer &server)
{
    QStringList lines;
    for (const RecordedRequest &request : server.requests())
        lines.append(QString::fromLatin1(request.query.isEmpty() ? request.path : request.path + '?' + request.query));
    return lines;
}

// Calls one operation of the contract by name with fixed arguments: owner "octo", repo "hello",
// sha "abc1234", number 7, page 2, perPage 25, branch "main", file "docs/read me.md" at "v1".
inline QCoro::Task<bool> callOperation(PlatformApiService &service, QString operation, std::optional<Account> account)
{
    const QString owner = u"octo"_s;
    const QString repo = u"hello"_s;
    const QString sha = u"abc1234"_s;
    if (operation == "getUserRepositories"_L1)
        co_await service.getUserRepositories(account, 2, 25);
    else if (operation == "getRepositoryCommits"_L1)
        co_await service.getRepositoryCommits(account, owner, repo, 2, 25, std::nullopt);
    else if (operation == "getRepositoryCommitsOfBranch"_L1)
        co_await service.getRepositoryCommits(account, owner, repo, 2, 25, u"main"_s);
    else if (operation == "getCommit"_L1)
        co_await service.getCommit(account, owner, repo, sha);
    else if (operation == "getCommitFiles"_L1)
        co_await service.getCommitFiles(account, owner, repo, sha);
    else if (operation == "getCommitComments"_L1)
        co_await service.getCommitComments(account, owner, repo, sha);
    else if (operation == "getBranches"_L1)
        co_await service.getBranches(account, owner, repo);
    else if (operation == "getRepositoryPullRequests"_L1)
        co_await service.getRepositoryPullRequests(account, owner, repo, 2, 25, u"open"_s);
    else if (operation == "getPullRequestCommits"_L1)
        co_await service.getPullRequestCommits(account, owner, repo, 7, 2, 25);
    else if (operation == "getPullRequestFiles"_L1)
        co_await service.getPullRequestFiles(account, owner, repo, 7, 2, 25);
    else if (operation == "getPullRequestComments"_L1)
        co_await service.getPullRequestComments(account, owner, repo, 7, 2, 25);
    else if (operation == "getFileContent"_L1)
        co_await service.getFileContent(account, owner, repo, u"docs/read me.md"_s, u"v1"_s);
    else
        qFatal("unknown operation %s", qPrintable(operation));
    co_return true;
}

} // namespace korvalen::testing

// Awaits `task` into `name` (its value); fails the test unless it succeeded in time.
#define AWAIT_VALUE(name, task)                                                                                        \
    auto name##Outcome = ::korvalen::testing::run(task);                                                               \
    QVERIFY2(name##Outcome.finished, "no answer within the time-out");                                                 \
    QVERIFY2(!name##Outcome.error, ::korvalen::testing::describe(name##Outcome.error).constData());                    \
    [[maybe_unused]] auto &name = *name##Outcome.value

// Awaits `task`, which must fail with `Type`, into `name`.
#define AWAIT_THROWS(name, Type, task)                                                                                 \
    const auto name##Outcome = ::korvalen::testing::run(task);                                                         \
    QVERIFY2(name##Outcome.finished, "no answer within the time-out");                                                 \
    const auto name##Error = ::korvalen::testing::errorAs<Type>(name##Outcome.error);                                  \
    QVERIFY2(                                                                                                          \
        name##Error, ("expected " #Type ", got " + ::korvalen::testing::describe(name##Outcome.error)).constData());   \
    [[maybe_unused]] const Type &name = *name##Error
