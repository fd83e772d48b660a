#include "core/services/platforms/bitbucket_api_service.h"

#include "core/services/platforms/bitbucket_diff.h"
#include "core/services/platforms/platform_api_error.h"
#include "core/services/platforms/platform_json.h"
#include "core/services/platforms/platform_logging.h"

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// Bitbucket's largest page of most lists; its pull request commits take no more than 50.
constexpr int kLargestPage = 100;
constexpr int kLargestCommitPage = 50;

QByteArray authorization(const Account &account)
{
    if (account.authentication == Authentication::basic)
        return "Basic " + (account.email + u':' + account.token).toUtf8().toBase64();
    return "Bearer " + account.token.toUtf8();
}

PlatformRequest request(const std::optional<Account> &account, QString path, QueryList query = {})
{
    HeaderList headers;
    if (account)
        headers.append({"Authorization", authorization(*account)});
    return {std::move(path), std::move(query), std::move(headers), account.has_value()};
}

QString repoPath(const QString &owner, const QString &repo)
{
    return u"/repositories/"_s + encodePath(owner) + u'/' + encodePath(repo);
}

QString pullRequestPath(const QString &owner, const QString &repo, int number)
{
    return repoPath(owner, repo) + u"/pullrequests/"_s + QString::number(number);
}

QString number(int value)
{
    return QString::number(value);
}

QJsonValue valuesOf(const QJsonValue &answer)
{
    return answer.toObject().value("values"_L1);
}

int countLines(const QString &patch, QChar mark)
{
    int count = 0;
    for (const QStringView line : QStringTokenizer(patch, u'\n')) {
        if (line.startsWith(mark))
            ++count;
    }
    return count;
}

// The diffstat's files with the patches of the diff; one modified file per patch when the
// diffstat gave none.
QList<CommitFile> withPatches(QList<CommitFile> files, const QList<FilePatch> &patches)
{
    if (files.isEmpty()) {
        for (const FilePatch &each : patches) {
            const int additions = countLines(each.patch, u'+');
            const int deletions = countLines(each.patch, u'-');
            files.append({each.path, u"modified"_s, additions, deletions, additions + deletions, each.patch});
        }
        return files;
    }
    for (CommitFile &file : files) {
        const auto found = std::find_if(
            patches.begin(), patches.end(), [&file](const FilePatch &each) { return each.path == file.filename; });
        if (found != patches.end())
            file.patch = found->patch;
    }
    return files;
}

} // namespace

BitbucketApiService::BitbucketApiService(QUrl baseUrl)
    : m_http(std::move(baseUrl), {{"Accept", "application/json"}}, lcBitbucket)
{
}

QCoro::Task<QString> BitbucketApiService::getRaw(std::optional<Account> account, QString path)
{
    PlatformRequest raw = request(account, std::move(path));
    raw.headers.append(std::pair<QByteArray, QByteArray>("Accept", "text/plain"));
    co_return co_await m_http.getText(std::move(raw));
}

QCoro::Task<QList<Repository>> BitbucketApiService::getUserRepositories(
    std::optional<Account> account, int /*page*/, int /*perPage*/)
{
    const QueryList query{
        {u"role"_s, u"member"_s}, {u"page"_s, u"1"_s}, {u"pagelen"_s, u"30"_s}, {u"sort"_s, u"-updated_on"_s}};
    const QJsonValue answer = co_await m_http.getJson(request(account, u"/repositories"_s, query));
    co_return platform_json::readList(valuesOf(answer), &Repository::fromBitbucketJson);
}

QCoro::Task<QList<Commit>> BitbucketApiService::getRepositoryCommits(
    std::optional<Account> account, QString owner, QString repo, int page, int perPage, std::optional<QString> sha)
{
    QueryList query{{u"page"_s, number(page)}, {u"pagelen"_s, number(perPage)}};
    if (sha)
        query.append({u"include"_s, *sha});
    const QJsonValue answer = co_await m_http.getJson(request(account, repoPath(owner, repo) + u"/commits"_s, query));
    co_return platform_json::readList(valuesOf(answer), &Commit::fromBitbucketJson);
}

QCoro::Task<Commit> BitbucketApiService::getCommit(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QJsonValue answer =
        co_await m_http.getJson(request(account, repoPath(owner, repo) + u"/commit/"_s + encodePath(sha)));
    co_return platform_json::readObject(answer, &Commit::fromBitbucketJson);
}

QCoro::Task<QList<CommitFile>> BitbucketApiService::getCommitFiles(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    QList<CommitFile> files;
    try {
        const QString path = repoPath(owner, repo) + u"/diffstat/"_s + encodePath(sha);
        const QJsonValue answer = co_await m_http.getJson(request(account, path));
        files = platform_json::readList(valuesOf(answer), &CommitFile::fromBitbucketJson);
    } catch (const ApiAuthException &) {
        throw;
    } catch (const PlatformApiError &error) {
        qCWarning(lcBitbucket).noquote() << u"Failed to fetch diffstat: "_s + error.toString();
    }
    try {
        const QString diff = co_await getRaw(account, repoPath(owner, repo) + u"/diff/"_s + encodePath(sha));
        files = withPatches(files, _parseDiffToPatches(diff));
    } catch (const ApiAuthException &) {
        throw;
    } catch (const PlatformApiError &error) {
        qCWarning(lcBitbucket).noquote() << u"Failed to fetch diff content: "_s + error.toString();
    }
    co_return files;
}

QCoro::Task<QList<Comment>> BitbucketApiService::getCommitComments(
    std::optional<Account> account, QString owner, QString repo, QString sha)
{
    const QString path = repoPath(owner, repo) + u"/commit/"_s + encodePath(sha) + u"/comments"_s;
    const QJsonValue answer = co_await m_http.getJson(request(account, path));
    co_return platform_json::readList(valuesOf(answer), &Comment::fromBitbucketJson);
}

QCoro::Task<QStringList> BitbucketApiService::getBranches(std::optional<Account> account, QString owner, QString repo)
{
    const QueryList query{{u"pagelen"_s, number(kLargestPage)}};
    const QString path = repoPath(owner, repo) + u"/refs/branches"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::bodyNext);
    co_return platform_json::readBranchNames(answer);
}

QCoro::Task<QList<PullRequest>> BitbucketApiService::getRepositoryPullRequests(
    std::optional<Account> account, QString owner, QString repo, int page, int perPage, QString /*state*/)
{
    // No state: Bitbucket then answers with the open pull requests.
    const QueryList query{{u"page"_s, number(page)}, {u"pagelen"_s, number(perPage)}};
    const QString path = repoPath(owner, repo) + u"/pullrequests"_s;
    const QJsonValue answer = co_await m_http.getJson(request(account, path, query));
    co_return platform_json::readList(valuesOf(answer), &PullRequest::fromBitbucketJson);
}

QCoro::Task<QList<Commit>> BitbucketApiService::getPullRequestCommits(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"pagelen"_s, QString::number(kLargestCommitPage)}};
    const QString path = pullRequestPath(owner, repo, number) + u"/commits"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::bodyNext);
    co_return platform_json::readList(answer, &Commit::fromBitbucketJson);
}

QCoro::Task<QList<CommitFile>> BitbucketApiService::getPullRequestFiles(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"page"_s, u"1"_s}, {u"pagelen"_s, QString::number(kLargestPage)}};
    const QString path = pullRequestPath(owner, repo, number);
    const QJsonArray diffstat =
        co_await m_http.getAllPages(request(account, path + u"/diffstat"_s, query), NextPage::bodyNext);
    QList<CommitFile> files = platform_json::readList(diffstat, &CommitFile::fromBitbucketJson);
    try {
        const QString diff = co_await getRaw(account, path + u"/diff"_s);
        // With a diffstat that lists nothing there is nothing to attach patches to.
        if (!files.isEmpty())
            files = withPatches(files, _parseDiffToPatches(diff));
    } catch (const ApiAuthException &) {
        throw;
    } catch (const PlatformApiError &error) {
        qCWarning(lcBitbucket).noquote() << u"Failed to fetch PR diff content: "_s + error.toString();
    }
    co_return files;
}

QCoro::Task<QList<Comment>> BitbucketApiService::getPullRequestComments(
    std::optional<Account> account, QString owner, QString repo, int number, int /*page*/, int /*perPage*/)
{
    const QueryList query{{u"page"_s, u"1"_s}, {u"pagelen"_s, QString::number(kLargestPage)}};
    const QString path = pullRequestPath(owner, repo, number) + u"/comments"_s;
    const QJsonArray answer = co_await m_http.getAllPages(request(account, path, query), NextPage::bodyNext);
    co_return platform_json::readList(answer, &Comment::fromBitbucketJson);
}

QCoro::Task<std::optional<QString>> BitbucketApiService::getFileContent(
    std::optional<Account> account, QString owner, QString repo, QString path, QString ref)
{
    std::optional<QString> text;
    try {
        const QString filePath = repoPath(owner, repo) + u"/src/"_s + encodePath(ref) + u'/' + encodePath(path);
        text = co_await getRaw(account, filePath);
    } catch (const ApiAuthException &) {
        throw;
    } catch (const PlatformApiError &error) {
        qCWarning(lcBitbucket).noquote() << u"Failed to fetch file content: "_s + error.toString();
    }
    co_return text;
}

} // namespace korvalen
