#pragma once

#include "core/services/platforms/platform_api_service.h"
#include "core/services/platforms/platform_http_client.h"

#include <QUrl>

namespace korvalen {

// The GitHub REST API, version 2022-11-28, with a bearer token when there is an account.
class GithubApiService : public PlatformApiService
{
public:
    explicit GithubApiService(QUrl baseUrl);

    QCoro::Task<QList<Repository>> getUserRepositories(std::optional<Account> account, int page, int perPage) override;
    QCoro::Task<QList<Commit>> getRepositoryCommits(std::optional<Account> account, QString owner, QString repo,
        int page, int perPage, std::optional<QString> sha) override;
    QCoro::Task<Commit> getCommit(std::optional<Account> account, QString owner, QString repo, QString sha) override;
    QCoro::Task<QList<CommitFile>> getCommitFiles(
        std::optional<Account> account, QString owner, QString repo, QString sha) override;
    QCoro::Task<QList<Comment>> getCommitComments(
        std::optional<Account> account, QString owner, QString repo, QString sha) override;
    QCoro::Task<QStringList> getBranches(std::optional<Account> account, QString owner, QString repo) override;
    QCoro::Task<QList<PullRequest>> getRepositoryPullRequests(
        std::optional<Account> account, QString owner, QString repo, int page, int perPage, QString state) override;
    QCoro::Task<QList<Commit>> getPullRequestCommits(
        std::optional<Account> account, QString owner, QString repo, int number, int page, int perPage) override;
    QCoro::Task<QList<CommitFile>> getPullRequestFiles(
        std::optional<Account> account, QString owner, QString repo, int number, int page, int perPage) override;
    QCoro::Task<QList<Comment>> getPullRequestComments(
        std::optional<Account> account, QString owner, QString repo, int number, int page, int perPage) override;
    QCoro::Task<std::optional<QString>> getFileContent(
        std::optional<Account> account, QString owner, QString repo, QString path, QString ref) override;

    // GitHub lists no more than these of one pull request.
    static constexpr qsizetype kMaxPullRequestFiles = 3000;
    static constexpr qsizetype kMaxPullRequestCommits = 250;

private:
    PlatformHttpClient m_http;
};

} // namespace korvalen
