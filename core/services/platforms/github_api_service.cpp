#include "core/services/platforms/github_api_service.h"

#include "core/services/platforms/platform_api_error.h"
#include "core/services/platforms/platform_json.h"
#include "core/services/platforms/platform_logging.h"

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

constexpr int kLargestPage = 100;

PlatformRequest request(const std::optional<Account> &account, QString path, QueryList query = {})
{
    HeaderList headers;
    if (account)
        headers.append({"Authorization", "Bearer " + account->token.toUtf8()});
    return {std::move(path), std::move(query), std::move(headers), account.has_value()};
}

QString repoPath(const QString &owner, const QString &repo)
{
    return u"/repos/"_s + encodePath(owner) + u'/' + encodePath(repo);
}

QString number(int value)
{
    return QString::number(value);
}

QueryList firstLargestPage()
{
    return {{u"page"_s, u"1"_s}, {u"per_page"_s, number(kLargestPage)}};
}

} // namespace

GithubApiService::GithubApiService(QUrl baseUrl)
    : m_http(std::move(baseUrl), {{"Accept", "application/vnd.github.v3+json"}, {"X-GitHub-Api-Version", "2022-11-28"}},
        lcGithub)
{
}

QCoro::Task<QList<Repository>> GithubApiService::getUserRepositories(
    std::optional<Account> account, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"page"_s, u"1"_s}, {u"per_page"_s, u"30"_s}, {u"sort"_s, u"updated"_s}};
    const QJsonValue answer = co_await m_http.getJson(request(account, u"/user/repos"_s, query));
    co_return platform_json::readList(answer, &Repository::fromGithubJson);
}

QCoro::Task<QList<Commit>> GithubApiService::getRepositoryCommits(
    std::optional<Account> account, QString owner, QString repo, int page, int perPage, std::optional<QString> sha)
{
    QueryList query{{u"page"_s, number(page)}, {u"per_page"_s, number(perPage)}};
    if (sha)
        query.append({u"sha"_s, *sha});
    const QJsonValue answer = co_await m_http.getJson(request(account, repoPath(owner, repo) + u"/commits"_s, query));
    co_return platform_json::readList(answer, &Commit::fromGithubJson);
}

QCoro::Task<Commit> GithubApiService::getCommit(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QJsonValue answer =
        co_await m_http.getJson(request(account, repoPath(owner, repo) + u"/commits/"_s + encodePath(sha)));
    co_return platform_json::readObject(answer, &Commit::fromGithubJson);
}

QCoro::Task<QList<CommitFile>> GithubApiService::getCommitFiles(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QJsonValue answer =
        co_await m_http.getJson(request(account, repoPath(owner, repo) + u"/commits/"_s + encodePath(sha)));
    if (!answer.isObject())
        throw PlatformApiError::badAnswer(u"an object was expected"_s);
    co_return platform_json::readList(answer.toObject().value("files"_L1), &CommitFile::fromGithubJson);
}

QCoro::Task<QList<Comment>> GithubApiService::getCommitComments(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QJsonValue answer = co_await m_http.getJson(
        request(account, repoPath(owner, repo) + u"/commits/"_s + encodePath(sha) + u"/comments"_s));
    co_return platform_json::readList(answer, &Comment::fromGithubJson);
}

QCoro::Task<QStringList> GithubApiService::getBranches(std::optional<Account> account, QString owner, QString repo)
{
    const QueryList query{{u"per_page"_s, number(kLargestPage)}};
    const QJsonArray answer = co_await m_http.getAllPages(
        request(account, repoPath(owner, repo) + u"/branches"_s, query), NextPage::linkHeader);
    co_return platform_json::readBranchNames(answer);
}

QCoro::Task<QList<PullRequest>> GithubApiService::getRepositoryPullRequests(
    std::optional<Account> account, QString owner, QString repo, int page, int perPage, QString /*state*/)
{
    const QueryList query{{u"page"_s, number(page)}, {u"per_page"_s, number(perPage)}, {u"state"_s, u"all"_s}};
    const QJsonValue answer = co_await m_http.getJson(request(account, repoPath(owner, repo) + u"/pulls"_s, query));
    co_return platform_json::readList(answer, &PullRequest::fromGithubJson);
}

QCoro::Task<QList<Commit>> GithubApiService::getPullRequestCommits(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QString path = repoPath(owner, repo) + u"/pulls/"_s + QString::number(number) + u"/commits"_s;
    const QJsonArray answer = co_await m_http.getAllPages(
        request(account, path, firstLargestPage()), NextPage::linkHeader, kMaxPullRequestCommits);
    co_return platform_json::readList(answer, &Commit::fromGithubJson);
}

QCoro::Task<QList<CommitFile>> GithubApiService::getPullRequestFiles(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QString path = repoPath(owner, repo) + u"/pulls/"_s + QString::number(number) + u"/files"_s;
    const QJsonArray answer = co_await m_http.getAllPages(
        request(account, path, firstLargestPage()), NextPage::linkHeader, kMaxPullRequestFiles);
    co_return platform_json::readList(answer, &CommitFile::fromGithubJson);
}

QCoro::Task<QList<Comment>> GithubApiService::getPullRequestComments(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    // The conversation of the pull request, which GitHub keeps as the comments of its issue.
    const QString path = repoPath(owner, repo) + u"/issues/"_s + QString::number(number) + u"/comments"_s;
    const QJsonArray answer =
        co_await m_http.getAllPages(request(account, path, firstLargestPage()), NextPage::linkHeader);
    co_return platform_json::readList(answer, &Comment::fromGithubJson);
}

QCoro::Task<std::optional<QString>> GithubApiService::getFileContent(
    std::optional<Account> account, QString owner, QString repo, QString path, QString ref)
{
    std::optional<QString> text;
    try {
        const QueryList query{{u"ref"_s, ref}};
        const QJsonValue answer = co_await m_http.getJson(
            request(account, repoPath(owner, repo) + u"/contents/"_s + encodePath(path), query));
        if (!answer.isObject())
            throw PlatformApiError::badAnswer(u"not a file"_s);
        const QJsonValue content = answer.toObject().value("content"_L1);
        if (!content.isUndefined() && !content.isNull()) {
            if (!content.isString())
                throw PlatformApiError::badAnswer(u"the content is not a text"_s);
            // GitHub wraps the Base64 over lines.
            const auto bytes = QByteArray::fromBase64Encoding(
                content.toString().remove(u'\n').toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                throw PlatformApiError::badAnswer(u"the content is not Base64"_s);
            text = decodeUtf8(*bytes);
        }
    } catch (const ApiAuthException &) {
        throw;
    } catch (const PlatformApiError &error) {
        qCWarning(lcGithub).noquote() << u"Failed to fetch file content: "_s + error.toString();
    }
    co_return text;
}

} // namespace korvalen
