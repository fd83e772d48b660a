#include "core/services/platforms/github_api_service.h"
#include "tests/core/services/platforms/platform_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace korvalen {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;
using Kind = PlatformApiError::Kind;

namespace {

const QByteArray kFilesPath = "/repos/octo/hello/pulls/7/files";

QByteArray commitsPage(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{
            {u"sha"_s, u"%1"_s.arg(i, 40, 10, QChar(u'0'))},
            {u"html_url"_s, u"https://github.com/octo/hello/commit/1"_s},
            {u"commit"_s, QJsonObject{{u"message"_s, u"Change"_s}}},
        });
    }
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

FakeResponse withNext(FakeResponse response, const QUrl &next)
{
    return response.withHeader(
        "Link", "<" + next.toEncoded() + ">; rel=\"next\", <" + next.toEncoded() + ">; rel=\"last\"");
}

} // namespace

class TestGithubApiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void headers_data();
    void headers();
    void failures_data();
    void failures();
    void fileContent_data();
    void fileContent();
    void fileContentWithoutAccountRaisesAuth();
    void commitFiles_data();
    void commitFiles();
    void oneBadItemFailsTheList();
    void pullRequestFilesFollowNextPages();
    void nextPageOnAnotherHostIsNotFollowed();
    void pullRequestCommitsStopAtGithubsLimit();
    void pagesStopAtTheUpperBound();

private:
    FakeHttpServer m_server;
};

void TestGithubApiService::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("request");

    QTest::newRow("repositories") << u"getUserRepositories"_s << u"/user/repos?page=1&per_page=30&sort=updated"_s;
    QTest::newRow("commits") << u"getRepositoryCommits"_s << u"/repos/octo/hello/commits?page=2&per_page=25"_s;
    QTest::newRow("commits of a branch") << u"getRepositoryCommitsOfBranch"_s
                                         << u"/repos/octo/hello/commits?page=2&per_page=25&sha=main"_s;
    QTest::newRow("commit") << u"getCommit"_s << u"/repos/octo/hello/commits/abc1234"_s;
    QTest::newRow("commit files") << u"getCommitFiles"_s << u"/repos/octo/hello/commits/abc1234"_s;
    QTest::newRow("commit comments") << u"getCommitComments"_s << u"/repos/octo/hello/commits/abc1234/comments"_s;
    QTest::newRow("branches") << u"getBranches"_s << u"/repos/octo/hello/branches?per_page=100"_s;
    QTest::newRow("pull requests") << u"getRepositoryPullRequests"_s
                                   << u"/repos/octo/hello/pulls?page=2&per_page=25&state=all"_s;
    QTest::newRow("pull request commits")
        << u"getPullRequestCommits"_s << u"/repos/octo/hello/pulls/7/commits?page=1&per_page=100"_s;
    QTest::newRow("pull request files") << u"getPullRequestFiles"_s
                                        << u"/repos/octo/hello/pulls/7/files?page=1&per_page=100"_s;
    QTest::newRow("pull request comments")
        << u"getPullRequestComments"_s << u"/repos/octo/hello/issues/7/comments?page=1&per_page=100"_s;
    QTest::newRow("file content") << u"getFileContent"_s << u"/repos/octo/hello/contents/docs/read%20me.md?ref=v1"_s;
}

void TestGithubApiService::requests()
{
    QFETCH(QString, operation);
    QFETCH(QString, request);

    m_server.clearRequests();
    m_server.otherwise([](const RecordedRequest &) { return FakeResponse::json("{}"); });
    GithubApiService service(m_server.url());
    testing::run(testing::callOperation(service, operation, testing::oauthAccount(Platform::github)));
    QCOMPARE(testing::requestLines(m_server), QStringList{request});
    QCOMPARE(m_server.lastRequest().method, QByteArray("GET"));
}

void TestGithubApiService::headers_data()
{
    QTest::addColumn<std::optional<Account>>("account");
    QTest::addColumn<QByteArray>("authorization");

    QTest::newRow("without account") << std::optional<Account>() << QByteArray();
    QTest::newRow("with account") << std::optional(testing::oauthAccount(Platform::github, u"gho_abc"_s))
                                  << QByteArray("Bearer gho_abc");
}

void TestGithubApiService::headers()
{
    QFETCH(std::optional<Account>, account);
    QFETCH(QByteArray, authorization);

    m_server.clearRequests();
    m_server.on("GET", "/user/repos", FakeResponse::jsonFile(u"github/repos.json"_s));
    GithubApiService service(m_server.url());
    AWAIT_VALUE(repositories, service.getUserRepositories(account, 1, 30));
    QVERIFY(!repositories.isEmpty());

    const RecordedRequest &request = m_server.lastRequest();
    QCOMPARE(request.header("Accept"), QByteArray("application/vnd.github.v3+json"));
    QCOMPARE(request.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    QCOMPARE(request.header("Authorization"), authorization);
}

void TestGithubApiService::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("remaining");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QString>("authMessage"); // "" when the plain HTTP failure must come up

    const QByteArray notFound = R"({"message":"Not Found"})";
    const QString rateLimit = u"API rate limit exceeded — sign in for higher limits"_s;
    QTest::newRow("401") << 401 << QByteArray() << QByteArray(R"({"message":"Requires authentication"})") << false
                         << u"Authentication required to access this resource"_s;
    QTest::newRow("404") << 404 << QByteArray() << notFound << false
                         << u"Repository not found — it may be private or require authentication"_s;
    QTest::newRow("403 rate limit by header") << 403 << QByteArray("0") << QByteArray("{}") << false << rateLimit;
    QTest::newRow("403 rate limit by JSON message")
        << 403 << QByteArray("17") << QByteArray(R"({"message":"API RATE LIMIT EXCEEDED"})") << false << rateLimit;
    QTest::newRow("403 rate limit by text")
        << 403 << QByteArray() << QByteArray("rate limit reached") << false << rateLimit;
    QTest::newRow("403 rate limit with an account") << 403 << QByteArray("0") << QByteArray("{}") << true << QString();
    QTest::newRow("404 with an account") << 404 << QByteArray() << notFound << true << QString();
    QTest::newRow("429 passes up") << 429 << QByteArray() << QByteArray(R"({"message":"API rate limit"})") << false
                                   << QString();
    QTest::newRow("500 passes up") << 500 << QByteArray() << QByteArray("oops") << false << QString();
}

void TestGithubApiService::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, remaining);
    QFETCH(QByteArray, body);
    QFETCH(bool, withAccount);
    QFETCH(QString, authMessage);

    FakeResponse response{status, body, {{"Content-Type", "application/json"}}};
    if (!remaining.isNull())
        response.withHeader("X-RateLimit-Remaining", remaining);
    m_server.on("GET", "/repos/octo/hello/commits", response);
    GithubApiService service(m_server.url());
    const std::optional<Account> account =
        withAccount ? std::optional(testing::oauthAccount(Platform::github)) : std::nullopt;

    AWAIT_THROWS(error, PlatformApiError, service.getRepositoryCommits(account, u"octo"_s, u"hello"_s, 1, 30, {}));
    QCOMPARE(error.statusCode(), status);
    const auto auth = testing::errorAs<ApiAuthException>(errorOutcome.error);
    if (authMessage.isEmpty()) {
        QVERIFY2(!auth, "the HTTP failure must pass up unchanged");
        QCOMPARE(error.toString(), u"Request failed (HTTP %1)"_s.arg(status));
    } else {
        QVERIFY(auth);
        QCOMPARE(auth->message(), authMessage);
    }
}

void TestGithubApiService::fileContent_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<std::optional<QString>>("content");
    QTest::addColumn<bool>("logged");

    const auto file = [](const QByteArray &content) {
        return FakeResponse::json(R"({"type":"file","encoding":"base64","content":")" + content + "\"}");
    };
    QTest::newRow("Base64 wrapped over lines")
        << file(R"(SGVsbG8s\nIHfDtnJs\nZCE=\n)") << std::optional(u"Hello, wörld!"_s) << false;
    QTest::newRow("Base64 in one line") << file("SGVsbG8sIHfDtnJsZCE=") << std::optional(u"Hello, wörld!"_s) << false;
    QTest::newRow("no content") << FakeResponse::json(R"({"type":"symlink"})") << std::optional<QString>() << false;
    QTest::newRow("a folder") << FakeResponse::json("[]") << std::optional<QString>() << true;
    QTest::newRow("not Base64") << file("***") << std::optional<QString>() << true;
    QTest::newRow("not UTF-8") << file("/w==") << std::optional<QString>() << true;
    QTest::newRow("missing, with an account")
        << FakeResponse::json(R"({"message":"Not Found"})", 404) << std::optional<QString>() << true;
}

void TestGithubApiService::fileContent()
{
    QFETCH(FakeResponse, response);
    QFETCH(std::optional<QString>, content);
    QFETCH(bool, logged);

    m_server.on("GET", "/repos/octo/hello/contents/src/a%20b.txt", response);
    GithubApiService service(m_server.url());
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to fetch file content: "_s));
    AWAIT_VALUE(text,
        service.getFileContent(
            testing::oauthAccount(Platform::github), u"octo"_s, u"hello"_s, u"src/a b.txt"_s, u"main"_s));
    QCOMPARE(text, content);
    QCOMPARE(m_server.lastRequest().query, QByteArray("ref=main"));
}

void TestGithubApiService::fileContentWithoutAccountRaisesAuth()
{
    m_server.on("GET", "/repos/octo/hello/contents/missing.txt", FakeResponse::json(R"({"message":"Not Found"})", 404));
    GithubApiService service(m_server.url());
    AWAIT_THROWS(error, ApiAuthException,
        service.getFileContent(std::nullopt, u"octo"_s, u"hello"_s, u"missing.txt"_s, u"main"_s));
    QCOMPARE(error.toString(),
        u"ApiAuthException(404): Repository not found — it may be private or require authentication"_s);
}

void TestGithubApiService::commitFiles_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("filenames");

    QTest::newRow("files") << QByteArray(R"({"sha":"abc1234","files":[{"filename":"a.txt","status":"added",)"
                                         R"("additions":1,"deletions":0,"changes":1,"patch":"@@ -0,0 +1 @@\n+a"}]})")
                           << QStringList{u"a.txt"_s};
    QTest::newRow("no files") << QByteArray(R"({"sha":"abc1234"})") << QStringList{};
}

void TestGithubApiService::commitFiles()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, filenames);

    m_server.on("GET", "/repos/octo/hello/commits/abc1234", FakeResponse::json(answer));
    GithubApiService service(m_server.url());
    AWAIT_VALUE(files, service.getCommitFiles(std::nullopt, u"octo"_s, u"hello"_s, u"abc1234"_s));
    QStringList actual;
    for (const CommitFile &file : files)
        actual.append(file.filename);
    QCOMPARE(actual, filenames);
}

void TestGithubApiService::oneBadItemFailsTheList()
{
    QJsonArray pulls = QJsonDocument::fromJson(testing::testData(u"github/pulls.json"_s)).array();
    QJsonObject broken = pulls.first().toObject();
    broken.remove("html_url"_L1);
    pulls.append(broken);
    m_server.on("GET", "/repos/octo/hello/pulls", FakeResponse::json(QJsonDocument(pulls).toJson()));
    GithubApiService service(m_server.url());
    AWAIT_THROWS(error, PlatformApiError,
        service.getRepositoryPullRequests(std::nullopt, u"octo"_s, u"hello"_s, 1, 30, u"all"_s));
    QCOMPARE(error.kind(), Kind::badAnswer);
    QVERIFY2(error.message().contains("html_url"_L1), qPrintable(error.message()));
}

void TestGithubApiService::pullRequestFilesFollowNextPages()
{
    m_server.clearRequests();
    const QUrl second = m_server.url(QString::fromLatin1(kFilesPath) + u"?per_page=100&page=2"_s);
    m_server.on("GET", kFilesPath, [&](const RecordedRequest &request) {
        if (request.query.endsWith("page=2"))
            return FakeResponse::jsonFile(u"github/pull_files.json"_s);
        return withNext(FakeResponse::jsonFile(u"github/pull_files.json"_s), second);
    });
    GithubApiService service(m_server.url());
    AWAIT_VALUE(
        files, service.getPullRequestFiles(testing::oauthAccount(Platform::github), u"octo"_s, u"hello"_s, 7, 1, 30));
    QCOMPARE(files.size(), 8);
    QCOMPARE(testing::requestLines(m_server),
        (QStringList{u"/repos/octo/hello/pulls/7/files?page=1&per_page=100"_s,
            u"/repos/octo/hello/pulls/7/files?per_page=100&page=2"_s}));
    QCOMPARE(m_server.lastRequest().header("Authorization"), QByteArray("Bearer secret-token"));
}

void TestGithubApiService::nextPageOnAnotherHostIsNotFollowed()
{
    FakeHttpServer elsewhere;
    m_server.on("GET", kFilesPath,
        withNext(FakeResponse::jsonFile(u"github/pull_files.json"_s),
            elsewhere.url(QString::fromLatin1(kFilesPath) + u"?page=2"_s)));
    GithubApiService service(m_server.url());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Not following a next page on another host"_s));
    AWAIT_VALUE(
        files, service.getPullRequestFiles(testing::oauthAccount(Platform::github), u"octo"_s, u"hello"_s, 7, 1, 30));
    QCOMPARE(files.size(), 4);
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestGithubApiService::pullRequestCommitsStopAtGithubsLimit()
{
    m_server.clearRequests();
    const QByteArray path = "/repos/octo/hello/pulls/7/commits";
    m_server.on("GET", path, withNext(FakeResponse::json(commitsPage(100)), m_server.url(QString::fromLatin1(path))));
    GithubApiService service(m_server.url());
    AWAIT_VALUE(commits, service.getPullRequestCommits(std::nullopt, u"octo"_s, u"hello"_s, 7, 1, 30));
    QCOMPARE(commits.size(), GithubApiService::kMaxPullRequestCommits);
    QCOMPARE(m_server.requests().size(), 3);
}

void TestGithubApiService::pagesStopAtTheUpperBound()
{
    m_server.clearRequests();
    const QByteArray path = "/repos/octo/hello/branches";
    m_server.on(
        "GET", path, withNext(FakeResponse::json(R"([{"name":"main"}])"), m_server.url(QString::fromLatin1(path))));
    GithubApiService service(m_server.url());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Stopped a list after"_s));
    AWAIT_VALUE(branches, service.getBranches(std::nullopt, u"octo"_s, u"hello"_s));
    QCOMPARE(branches.size(), PlatformHttpClient::kMaxPages);
    QCOMPARE(m_server.requests().size(), PlatformHttpClient::kMaxPages);
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestGithubApiService)
#include "tst_github_api_service.moc"
