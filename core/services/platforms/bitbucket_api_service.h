#pragma once

#include "core/services/platforms/platform_api_service.h"
#include "core/services/platforms/platform_http_client.h"

#include <QUrl>

namespace korvalen {

// The Bitbucket Cloud REST API 2.0. Its file lists carry no patches, so the files of a commit
// or pull request take theirs from the raw diff.
class BitbucketApiService : public PlatformApiService
{
public:
    explicit BitbucketApiService(QUrl baseUrl);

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

private:
    QCoro::Task<QString> getRaw(std::optional<Account> account, QString path);

    PlatformHttpClient m_http;
};

} // namespace korvalen
