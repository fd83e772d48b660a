#pragma once

#include "core/services/platform_config.h"
#include "core/services/platforms/bitbucket_api_service.h"
#include "core/services/platforms/github_api_service.h"
#include "core/services/platforms/gitlab_api_service.h"

namespace korvalen {

// The one entry to the hosting platforms: splits a repository's full name, picks the client of
// its platform and forwards. A full name that cannot be split throws std::invalid_argument
// ("Invalid repository fullName format: <name>") before any request; the clients throw
// PlatformApiError and ApiAuthException.
class GitApiService
{
public:
    explicit GitApiService(const PlatformConfig &config);

    // On the account's own platform.
    QCoro::Task<QList<Repository>> getRepositories(Account account);
    QCoro::Task<QList<Commit>> getCommits(std::optional<Account> account, Repository repository, int page = 1,
        int perPage = 30, std::optional<QString> sha = std::nullopt);
    QCoro::Task<Commit> getCommit(std::optional<Account> account, Repository repository, QString sha);
    QCoro::Task<QList<CommitFile>> getCommitFiles(std::optional<Account> account, Repository repository, QString sha);
    QCoro::Task<QList<Comment>> getCommitComments(std::optional<Account> account, Repository repository, QString sha);
    QCoro::Task<QStringList> getBranches(std::optional<Account> account, Repository repository);
    QCoro::Task<QList<PullRequest>> getPullRequests(
        std::optional<Account> account, Repository repository, int perPage, int page = 1);
    QCoro::Task<QList<CommitFile>> getPullRequestFiles(
        std::optional<Account> account, Repository repository, int number);
    QCoro::Task<QList<Commit>> getPullRequestCommits(std::optional<Account> account, Repository repository, int number);
    QCoro::Task<QList<Comment>> getPullRequestComments(
        std::optional<Account> account, Repository repository, int number);
    QCoro::Task<std::optional<QString>> getFileContent(
        std::optional<Account> account, Repository repository, QString path, QString ref);

    [[nodiscard]] PlatformApiService &clientFor(Platform platform);

private:
    GithubApiService m_github;
    BitbucketApiService m_bitbucket;
    GitlabApiService m_gitlab;
};

} // namespace korvalen
