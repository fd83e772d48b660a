#include "core/services/platforms/gitlab_api_service.h"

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
        headers.append({"PRIVATE-TOKEN", account->token.toUtf8()});
    return {std::move(path), std::move(query), std::move(headers), account.has_value()};
}

// The owner may be a group path ("group/sub"); the project id is the whole path as one segment.
QString projectPath(const QString &owner, const QString &repo)
{
    return u"/projects/"_s + encodeSegment(owner + u'/' + repo);
}

QString commitPath(const QString &owner, const QString &repo, const QString &sha)
{
    return projectPath(owner, repo) + u"/repository/commits/"_s + encodeSegment(sha);
}

QString mergeRequestPath(const QString &owner, const QString &repo, int number)
{
    return projectPath(owner, repo) + u"/merge_requests/"_s + QString::number(number);
}

QString number(int value)
{
    return QString::number(value);
}

} // namespace

GitlabApiService::GitlabApiService(QUrl baseUrl)
    : m_http(std::move(baseUrl), {}, lcGitlab)
{
}

QCoro::Task<QList<Repository>> GitlabApiService::getUserRepositories(
    std::optional<Account> account, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"membership"_s, u"true"_s}, {u"order_by"_s, u"last_activity_at"_s}, {u"page"_s, u"1"_s},
        {u"per_page"_s, u"30"_s}};
    const QJsonValue answer = co_await m_http.getJson(request(account, u"/projects"_s, query));
    co_return platform_json::readList(answer, &Repository::fromGitlabJson);
}

QCoro::Task<QList<Commit>> GitlabApiService::getRepositoryCommits(
    std::optional<Account> account, QString owner, QString repo, int page, int perPage, std::optional<QString> sha)
{
    QueryList query;
    if (sha)
        query.append({u"ref_name"_s, *sha});
    query.append({u"page"_s, number(page)});
    query.append({u"per_page"_s, number(perPage)});
    const QString path = projectPath(owner, repo) + u"/repository/commits"_s;
    const QJsonValue answer = co_await m_http.getJson(request(account, path, query));
    co_return platform_json::readList(answer, &Commit::fromGitlabJson);
}

QCoro::Task<Commit> GitlabApiService::getCommit(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QJsonValue answer = co_await m_http.getJson(request(account, commitPath(owner, repo, sha)));
    co_return platform_json::readObject(answer, &Commit::fromGitlabJson);
}

QCoro::Task<QList<CommitFile>> GitlabApiService::getCommitFiles(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    // GitLab pages a commit's diff too, 20 files at a time unless asked for more.
    const QueryList query{{u"per_page"_s, number(kLargestPage)}};
    const QString path = commitPath(owner, repo, sha) + u"/diff"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::pageHeader);
    co_return platform_json::readList(answer, &CommitFile::fromGitlabJson);
}

QCoro::Task<QList<Comment>> GitlabApiService::getCommitComments(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QJsonValue answer = co_await m_http.getJson(request(account, commitPath(owner, repo, sha) + u"/comments"_s));
    co_return platform_json::readList(answer, &Comment::fromGitlabJson);
}

QCoro::Task<QStringList> GitlabApiService::getBranches(std::optional<Account> account, QString owner, QString repo)
{
    const QueryList query{{u"per_page"_s, number(kLargestPage)}};
    const QString path = projectPath(owner, repo) + u"/repository/branches"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::pageHeader);
    co_return platform_json::readBranchNames(answer);
}

QCoro::Task<QList<PullRequest>> GitlabApiService::getRepositoryPullRequests(
    std::optional<Account> account, QString owner, QString repo, int page, int perPage, QString /*state*/)
{
    const QueryList query{{u"state"_s, u"all"_s}, {u"page"_s, number(page)}, {u"per_page"_s, number(perPage)}};
    const QString path = projectPath(owner, repo) + u"/merge_requests"_s;
    const QJsonValue answer = co_await m_http.getJson(request(account, path, query));
    co_return platform_json::readList(answer, &PullRequest::fromGitlabJson);
}

QCoro::Task<QList<Commit>> GitlabApiService::getPullRequestCommits(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"per_page"_s, QString::number(kLargestPage)}, {u"page"_s, u"1"_s}};
    const QString path = mergeRequestPath(owner, repo, number) + u"/commits"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::pageHeader);
    co_return platform_json::readList(answer, &Commit::fromGitlabJson);
}

QCoro::Task<QList<CommitFile>> GitlabApiService::getPullRequestFiles(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QString path = mergeRequestPath(owner, repo, number) + u"/changes"_s;
    const QJsonValue answer = co_await m_http.getJson(request(account, path));
    if (!answer.isObject())
        throw PlatformApiError::badAnswer(u"an object was expected"_s);
    co_return platform_json::readList(answer.toObject().value("changes"_L1), &CommitFile::fromGitlabJson);
}

QCoro::Task<QList<Comment>> GitlabApiService::getPullRequestComments(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"page"_s, u"1"_s}, {u"per_page"_s, QString::number(kLargestPage)}};
    const QString path = mergeRequestPath(owner, repo, number) + u"/notes"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::pageHeader);
    co_return platform_json::readList(answer, &Comment::fromGitlabJson);
}

QCoro::Task<std::optional<QString>> GitlabApiService::getFileContent(
    std::optional<Account> account, QString owner, QString repo, QString path, QString ref)
{
    std::optional<QString> text;
    try {
        const QueryList query{{u"ref"_s, ref}};
        const QString filePath = projectPath(owner, repo) + u"/repository/files/"_s + encodeSegment(path) + u"/raw"_s;
        const QString body = co_await m_http.getText(request(account, filePath, query));
        if (!body.isEmpty())
            text = body;
    } catch (const PlatformApiError &error) {
        // Authentication refusals included: a missing file is never worth an account prompt here.
        qCWarning(lcGitlab).noquote() << u"Failed to fetch file content: "_s + error.toString();
    }
    co_return text;
}

} // namespace korvalen
