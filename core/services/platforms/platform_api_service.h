#pragma once

#include "core/models/account.h"
#include "core/models/comment.h"
#include "core/models/commit.h"
#include "core/models/commit_file.h"
#include "core/models/pull_request.h"
#include "core/models/repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvalen {

// What each hosting-platform client offers. Without an account a request is sent without
// credentials. Failures throw PlatformApiError, and ApiAuthException when a platform refuses a
// request made without an account. `owner` and `repo` are the two halves of a full name (on
// GitLab the owner may hold a group path). Each client says which of page, perPage and state
// it honours.
class PlatformApiService
{
public:
    virtual ~PlatformApiService() = default;

    virtual QCoro::Task<QList<Repository>> getUserRepositories(
        std::optional<Account> account, int page, int perPage) = 0;
    virtual QCoro::Task<QList<Commit>> getRepositoryCommits(std::optional<Account> account, QString owner, QString repo,
        int page, int perPage, std::optional<QString> sha) = 0;
    virtual QCoro::Task<Commit> getCommit(std::optional<Account> account, QString owner, QString repo, QString sha) = 0;
    virtual QCoro::Task<QList<CommitFile>> getCommitFiles(
        std::optional<Account> account, QString owner, QString repo, QString sha) = 0;
    virtual QCoro::Task<QList<Comment>> getCommitComments(
        std::optional<Account> account, QString owner, QString repo, QString sha) = 0;
    virtual QCoro::Task<QStringList> getBranches(std::optional<Account> account, QString owner, QString repo) = 0;
    virtual QCoro::Task<QList<PullRequest>> getRepositoryPullRequests(
        std::optional<Account> account, QString owner, QString repo, int page, int perPage, QString state) = 0;
    virtual QCoro::Task<QList<Commit>> getPullRequestCommits(
        std::optional<Account> account, QString owner, QString repo, int number, int page, int perPage) = 0;
    virtual QCoro::Task<QList<CommitFile>> getPullRequestFiles(
        std::optional<Account> account, QString owner, QString repo, int number, int page, int perPage) = 0;
    virtual QCoro::Task<QList<Comment>> getPullRequestComments(
        std::optional<Account> account, QString owner, QString repo, int number, int page, int perPage) = 0;
    // The file's text at `ref`, or none when it cannot be had (logged).
    virtual QCoro::Task<std::optional<QString>> getFileContent(
        std::optional<Account> account, QString owner, QString repo, QString path, QString ref) = 0;

protected:
    PlatformApiService() = default;
    Q_DISABLE_COPY_MOVE(PlatformApiService)
};

} // namespace korvalen
