#include "core/services/platforms/bitbucket_api_service.h"
#include "tests/core/services/platforms/platform_test_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace korvalen {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;

namespace {

const QByteArray kRepo = "/repositories/octo/hello";

// "status filename +additions -deletions", and whether a patch came with it.
QStringList describe(const QList<CommitFile> &files)
{
    QStringList lines;
    for (const CommitFile &file : files) {
        lines.append(u"%1 %2 +%3 -%4%5"_s.arg(file.status, file.filename)
                         .arg(file.additions)
                         .arg(file.deletions)
                         .arg(file.patch ? u" patch"_s : QString()));
    }
    return lines;
}

} // namespace

class TestBitbucketApiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void authorization_data();
    void authorization();
    void commitFiles_data();
    void commitFiles();
    void pullRequestFilesFollowNext();
    void nextOnAnotherHostIsNotFollowed();
    void fileContent_data();
    void fileContent();

private:
    FakeHttpServer m_server;
};

void TestBitbucketApiService::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("requests");

    const QString repo = QString::fromLatin1(kRepo);
    QTest::newRow("repositories") << u"getUserRepositories"_s
                                  << QStringList{u"/repositories?role=member&page=1&pagelen=30&sort=-updated_on"_s};
    QTest::newRow("commits") << u"getRepositoryCommits"_s << QStringList{repo + u"/commits?page=2&pagelen=25"_s};
    QTest::newRow("commits of a branch") << u"getRepositoryCommitsOfBranch"_s
                                         << QStringList{repo + u"/commits?page=2&pagelen=25&include=main"_s};
    QTest::newRow("commit") << u"getCommit"_s << QStringList{repo + u"/commit/abc1234"_s};
    QTest::newRow("commit files") << u"getCommitFiles"_s
                                  << QStringList{repo + u"/diffstat/abc1234"_s, repo + u"/diff/abc1234"_s};
    QTest::newRow("commit comments") << u"getCommitComments"_s << QStringList{repo + u"/commit/abc1234/comments"_s};
    QTest::newRow("branches") << u"getBranches"_s << QStringList{repo + u"/refs/branches?pagelen=100"_s};
    QTest::newRow("pull requests, no state")
        << u"getRepositoryPullRequests"_s << QStringList{repo + u"/pullrequests?page=2&pagelen=25"_s};
    QTest::newRow("pull request commits")
        << u"getPullRequestCommits"_s << QStringList{repo + u"/pullrequests/7/commits?pagelen=50"_s};
    QTest::newRow("pull request files") << u"getPullRequestFiles"_s
                                        << QStringList{repo + u"/pullrequests/7/diffstat?page=1&pagelen=100"_s,
                                               repo + u"/pullrequests/7/diff"_s};
    QTest::newRow("pull request comments")
        << u"getPullRequestComments"_s << QStringList{repo + u"/pullrequests/7/comments?page=1&pagelen=100"_s};
    QTest::newRow("file content") << u"getFileContent"_s << QStringList{repo + u"/src/v1/docs/read%20me.md"_s};
}

void TestBitbucketApiService::requests()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, requests);

    m_server.clearRequests();
    m_server.otherwise([](const RecordedRequest &) { return FakeResponse::json("{}"); });
    BitbucketApiService service(m_server.url(u"/2.0"_s));
    testing::run(testing::callOperation(service, operation, testing::oauthAccount(Platform::bitbucket)));
    QStringList expected;
    for (const QString &each : std::as_const(requests))
        expected.append(u"/2.0"_s + each);
    QCOMPARE(testing::requestLines(m_server), expected);
}

void TestBitbucketApiService::authorization_data()
{
    QTest::addColumn<std::optional<Account>>("account");
    QTest::addColumn<QByteArray>("authorization");

    QTest::newRow("without account") << std::optional<Account>() << QByteArray();
    QTest::newRow("basic: e-mail and API token")
        << std::optional(Account::createBitbucketAccount(u"ATATT-token"_s, u"me@example.com"_s))
        << "Basic " + QByteArray("me@example.com:ATATT-token").toBase64();
    QTest::newRow("oauth2 as bearer") << std::optional(testing::oauthAccount(Platform::bitbucket, u"bb-oauth"_s))
                                      << QByteArray("Bearer bb-oauth");
}

void TestBitbucketApiService::authorization()
{
    QFETCH(std::optional<Account>, account);
    QFETCH(QByteArray, authorization);

    m_server.clearRequests();
    m_server.on("GET", kRepo + "/diffstat/abc1234", FakeResponse::jsonFile(u"bitbucket/diffstat.json"_s));
    m_server.on("GET", kRepo + "/diff/abc1234", FakeResponse::text(testing::testData(u"bitbucket/commit.diff"_s)));
    BitbucketApiService service(m_server.url());
    AWAIT_VALUE(files, service.getCommitFiles(account, u"octo"_s, u"hello"_s, u"abc1234"_s));
    QCOMPARE(m_server.requests().size(), 2);
    const RecordedRequest &diffstat = m_server.requests().at(0);
    const RecordedRequest &diff = m_server.requests().at(1);
    QCOMPARE(diffstat.header("Authorization"), authorization);
    QCOMPARE(diff.header("Authorization"), authorization);
    QCOMPARE(diffstat.header("Accept"), QByteArray("application/json"));
    QCOMPARE(diff.header("Accept"), QByteArray("text/plain"));
}

void TestBitbucketApiService::commitFiles_data()
{
    QTest::addColumn<FakeResponse>("diffstat");
    QTest::addColumn<FakeResponse>("diff");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("warning");

    const FakeResponse diffstat = FakeResponse::jsonFile(u"bitbucket/diffstat.json"_s);
    const FakeResponse diff = FakeResponse::text(testing::testData(u"bitbucket/commit.diff"_s));
    const FakeResponse failed = FakeResponse::json(R"({"type":"error"})", 500);
    QTest::newRow("diffstat with patches from the diff")
        << diffstat << diff
        << QStringList{u"modified src/app.cpp +7 -2 patch"_s, u"added src/review.cpp +12 -0 patch"_s,
               u"removed src/legacy.cpp +0 -30"_s, u"renamed src/new_name.h +1 -1 patch"_s}
        << QString();
    QTest::newRow("diffstat failed: files from the diff")
        << failed << diff
        << QStringList{u"modified src/app.cpp +1 -1 patch"_s, u"modified src/review.cpp +2 -0 patch"_s,
               u"modified src/new_name.h +1 -1 patch"_s, u"modified assets/logo.png +0 -0 patch"_s}
        << u"Failed to fetch diffstat: Request failed (HTTP 500)"_s;
    QTest::newRow("diff failed: files without patches")
        << diffstat << failed
        << QStringList{u"modified src/app.cpp +7 -2"_s, u"added src/review.cpp +12 -0"_s,
               u"removed src/legacy.cpp +0 -30"_s, u"renamed src/new_name.h +1 -1"_s}
        << u"Failed to fetch diff content: Request failed (HTTP 500)"_s;
}

void TestBitbucketApiService::commitFiles()
{
    QFETCH(FakeResponse, diffstat);
    QFETCH(FakeResponse, diff);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);

    m_server.on("GET", kRepo + "/diffstat/abc1234", diffstat);
    m_server.on("GET", kRepo + "/diff/abc1234", diff);
    BitbucketApiService service(m_server.url());
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    AWAIT_VALUE(result,
        service.getCommitFiles(testing::oauthAccount(Platform::bitbucket), u"octo"_s, u"hello"_s, u"abc1234"_s));
    QCOMPARE(describe(result), files);
    const auto renamed = std::find_if(
        result.cbegin(), result.cend(), [](const CommitFile &file) { return file.filename == "src/new_name.h"_L1; });
    QVERIFY(renamed != result.cend());
    if (diff.status == 200)
        QCOMPARE(renamed->patch, std::optional(u"@@ -1 +1 @@\n-#pragma once // old\n+#pragma once"_s));
}

void TestBitbucketApiService::pullRequestFilesFollowNext()
{
    m_server.clearRequests();
    const QByteArray pull = kRepo + "/pullrequests/7";
    const QUrl next = m_server.url(QString::fromLatin1(pull) + u"/diffstat?page=2&pagelen=100"_s);
    m_server.on("GET", pull + "/diffstat", [next](const RecordedRequest &request) {
        if (request.query.startsWith("page=2"))
            return FakeResponse::json(R"({"values":[{"new":{"path":"src/review.cpp"},"lines_added":2}]})");
        return FakeResponse::json(R"({"values":[{"old":{"path":"src/app.cpp"},"new":{"path":"src/app.cpp"},)"
                                  R"("lines_added":1,"lines_removed":1}],"next":")"
            + next.toEncoded() + "\"}");
    });
    m_server.on("GET", pull + "/diff", FakeResponse::text(testing::testData(u"bitbucket/commit.diff"_s)));
    BitbucketApiService service(m_server.url());
    AWAIT_VALUE(files, service.getPullRequestFiles(std::nullopt, u"octo"_s, u"hello"_s, 7, 1, 30));
    QCOMPARE(
        describe(files), (QStringList{u"modified src/app.cpp +1 -1 patch"_s, u"added src/review.cpp +2 -0 patch"_s}));
    QCOMPARE(testing::requestLines(m_server),
        (QStringList{QString::fromLatin1(pull) + u"/diffstat?page=1&pagelen=100"_s,
            QString::fromLatin1(pull) + u"/diffstat?page=2&pagelen=100"_s, QString::fromLatin1(pull) + u"/diff"_s}));
}

void TestBitbucketApiService::nextOnAnotherHostIsNotFollowed()
{
    FakeHttpServer elsewhere;
    const QByteArray next = elsewhere.url(u"/repositories/octo/hello/refs/branches?page=2"_s).toEncoded();
    m_server.on(
        "GET", kRepo + "/refs/branches", FakeResponse::json(R"({"values":[{"name":"main"}],"next":")" + next + "\"}"));
    BitbucketApiService service(m_server.url());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Not following a next page on another host"_s));
    AWAIT_VALUE(branches, service.getBranches(testing::oauthAccount(Platform::bitbucket), u"octo"_s, u"hello"_s));
    QCOMPARE(branches, QStringList{u"main"_s});
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestBitbucketApiService::fileContent_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<std::optional<QString>>("content");
    QTest::addColumn<int>("authStatus"); // 0: no ApiAuthException

    const FakeResponse missing = FakeResponse::json(R"({"type":"error","error":{"message":"No such file"}})", 404);
    QTest::newRow("text") << FakeResponse::text("line 1\nline 2\n") << true << std::optional(u"line 1\nline 2\n"_s)
                          << 0;
    QTest::newRow("missing, with an account") << missing << true << std::optional<QString>() << 0;
    QTest::newRow("missing, without an account") << missing << false << std::optional<QString>() << 404;
}

void TestBitbucketApiService::fileContent()
{
    QFETCH(FakeResponse, response);
    QFETCH(bool, withAccount);
    QFETCH(std::optional<QString>, content);
    QFETCH(int, authStatus);

    m_server.on("GET", kRepo + "/src/main/app/main.py", response);
    BitbucketApiService service(m_server.url());
    const std::optional<Account> account =
        withAccount ? std::optional(testing::oauthAccount(Platform::bitbucket)) : std::nullopt;
    if (!content && authStatus == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to fetch file content: "_s));
    auto outcome = testing::run(service.getFileContent(account, u"octo"_s, u"hello"_s, u"app/main.py"_s, u"main"_s));
    if (authStatus != 0) {
        const auto error = testing::errorAs<ApiAuthException>(outcome.error);
        QVERIFY2(error, testing::describe(outcome.error).constData());
        QCOMPARE(error->statusCode(), authStatus);
        return;
    }
    QVERIFY2(!outcome.error, testing::describe(outcome.error).constData());
    QCOMPARE(*outcome.value, content);
    QCOMPARE(m_server.lastRequest().header("Accept"), QByteArray("text/plain"));
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestBitbucketApiService)
#include "tst_bitbucket_api_service.moc"
