#include "core/services/platforms/git_api_service.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

struct RepositoryParts
{
    QString owner;
    QString repo;
};

// GitHub and Bitbucket names are exactly owner/repo; a GitLab project may sit in subgroups, so
// there the owner is the whole namespace before the last "/".
RepositoryParts partsOf(const Repository &repository)
{
    const bool valid = repository.platform == Platform::gitlab ? repository.fullName.contains(u'/')
                                                               : repository.fullName.count(u'/') == 1;
    if (!valid)
        throw std::invalid_argument(("Invalid repository fullName format: "_L1 + repository.fullName).toStdString());
    return {repository.owner(), repository.projectName()};
}

} // namespace

GitApiService::GitApiService(const PlatformConfig &config)
    : m_github(config.githubApiUrl)
    , m_bitbucket(config.bitbucketApiUrl)
    , m_gitlab(config.gitlabApiUrl)
{
}

PlatformApiService &GitApiService::clientFor(Platform platform)
{
    switch (platform) {
    case Platform::github:
        return m_github;
    case Platform::bitbucket:
        return m_bitbucket;
    case Platform::gitlab:
        return m_gitlab;
    }
    Q_UNREACHABLE();
    return m_github;
}

QCoro::Task<QList<Repository>> GitApiService::getRepositories(Account account)
{
    PlatformApiService &client = clientFor(account.platform);
    co_return co_await client.getUserRepositories(std::move(account), 1, 30);
}

QCoro::Task<QList<Commit>> GitApiService::getCommits(
    std::optional<Account> account, Repository repository, int page, int perPage, std::optional<QString> sha)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getRepositoryCommits(std::move(account), parts.owner, parts.repo, page, perPage, std::move(sha));
}

QCoro::Task<Commit> GitApiService::getCommit(std::optional<Account> account, Repository repository, QString sha)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform).getCommit(std::move(account), parts.owner, parts.repo, sha);
}

QCoro::Task<QList<CommitFile>> GitApiService::getCommitFiles(
    std::optional<Account> account, Repository repository, QString sha)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform).getCommitFiles(std::move(account), parts.owner, parts.repo, sha);
}

QCoro::Task<QList<Comment>> GitApiService::getCommitComments(
    std::optional<Account> account, Repository repository, QString sha)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getCommitComments(std::move(account), parts.owner, parts.repo, sha);
}

QCoro::Task<QStringList> GitApiService::getBranches(std::optional<Account> account, Repository repository)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform).getBranches(std::move(account), parts.owner, parts.repo);
}

QCoro::Task<QList<PullRequest>> GitApiService::getPullRequests(
    std::optional<Account> account, Repository repository, int perPage, int page)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getRepositoryPullRequests(std::move(account), parts.owner, parts.repo, page, perPage, u"all"_s);
}

QCoro::Task<QList<CommitFile>> GitApiService::getPullRequestFiles(
    std::optional<Account> account, Repository repository, int number)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getPullRequestFiles(std::move(account), parts.owner, parts.repo, number, 1, 30);
}

QCoro::Task<QList<Commit>> GitApiService::getPullRequestCommits(
    std::optional<Account> account, Repository repository, int number)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getPullRequestCommits(std::move(account), parts.owner, parts.repo, number, 1, 30);
}

QCoro::Task<QList<Comment>> GitApiService::getPullRequestComments(
    std::optional<Account> account, Repository repository, int number)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getPullRequestComments(std::move(account), parts.owner, parts.repo, number, 1, 30);
}

QCoro::Task<std::optional<QString>> GitApiService::getFileContent(
    std::optional<Account> account, Repository repository, QString path, QString ref)
{
    const RepositoryParts parts = partsOf(repository);
    co_return co_await clientFor(repository.platform)
        .getFileContent(std::move(account), parts.owner, parts.repo, path, ref);
}

} // namespace korvalen
