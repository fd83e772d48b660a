#include "core/services/platforms/gitlab_api_service.h"
#include "tests/core/services/platforms/platform_test_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace korvalen {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;

class TestGitlabApiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void privateTokenHeader_data();
    void privateTokenHeader();
    void subgroupProjectIsOneSegment();
    void refusalWithoutAccountRaisesAuth();
    void fileContent_data();
    void fileContent();
    void mergeRequestFiles_data();
    void mergeRequestFiles();
    void listsFollowNextPageHeader();

private:
    FakeHttpServer m_server;
};

void TestGitlabApiService::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("request");

    const QString project = u"/projects/octo%2Fhello"_s;
    QTest::newRow("repositories") << u"getUserRepositories"_s
                                  << u"/projects?membership=true&order_by=last_activity_at&page=1&per_page=30"_s;
    QTest::newRow("commits") << u"getRepositoryCommits"_s << project + u"/repository/commits?page=2&per_page=25"_s;
    QTest::newRow("commits of a branch") << u"getRepositoryCommitsOfBranch"_s
                                         << project + u"/repository/commits?ref_name=main&page=2&per_page=25"_s;
    QTest::newRow("commit") << u"getCommit"_s << project + u"/repository/commits/abc1234"_s;
    QTest::newRow("commit files") << u"getCommitFiles"_s << project + u"/repository/commits/abc1234/diff?per_page=100"_s;
    QTest::newRow("commit comments") << u"getCommitComments"_s << project + u"/repository/commits/abc1234/comments"_s;
    QTest::newRow("branches") << u"getBranches"_s << project + u"/repository/branches?per_page=100"_s;
    QTest::newRow("merge requests") << u"getRepositoryPullRequests"_s
                                    << project + u"/merge_requests?state=all&page=2&per_page=25"_s;
    QTest::newRow("merge request commits")
        << u"getPullRequestCommits"_s << project + u"/merge_requests/7/commits?per_page=100&page=1"_s;
    QTest::newRow("merge request files") << u"getPullRequestFiles"_s << project + u"/merge_requests/7/changes"_s;
    QTest::newRow("merge request notes") << u"getPullRequestComments"_s
                                         << project + u"/merge_requests/7/notes?page=1&per_page=100"_s;
    QTest::newRow("file with a folder and a space")
        << u"getFileContent"_s << project + u"/repository/files/docs%2Fread%20me.md/raw?ref=v1"_s;
}

void TestGitlabApiService::requests()
{
    QFETCH(QString, operation);
    QFETCH(QString, request);

    m_server.clearRequests();
    m_server.otherwise([](const RecordedRequest &) { return FakeResponse::json("{}"); });
    GitlabApiService service(m_server.url(u"/api/v4"_s));
    testing::run(testing::callOperation(service, operation, testing::oauthAccount(Platform::gitlab)));
    QCOMPARE(testing::requestLines(m_server), QStringList{u"/api/v4"_s + request});
}

void TestGitlabApiService::privateTokenHeader_data()
{
    QTest::addColumn<std::optional<Account>>("account");
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("without account") << std::optional<Account>() << QByteArray();
    QTest::newRow("with account") << std::optional(testing::oauthAccount(Platform::gitlab, u"glpat-xyz"_s))
                                  << QByteArray("glpat-xyz");
}

void TestGitlabApiService::privateTokenHeader()
{
    QFETCH(std::optional<Account>, account);
    QFETCH(QByteArray, token);

    m_server.on("GET", "/projects", FakeResponse::jsonFile(u"gitlab/projects.json"_s));
    GitlabApiService service(m_server.url());
    AWAIT_VALUE(projects, service.getUserRepositories(account, 1, 30));
    QVERIFY(!projects.isEmpty());
    QCOMPARE(m_server.lastRequest().header("PRIVATE-TOKEN"), token);
    QVERIFY(!m_server.lastRequest().hasHeader("Authorization"));
}

void TestGitlabApiService::subgroupProjectIsOneSegment()
{
    m_server.on(
        "GET", "/projects/group%2Fsub%2Fproject/repository/commits", FakeResponse::jsonFile(u"gitlab/commits.json"_s));
    GitlabApiService service(m_server.url());
    AWAIT_VALUE(commits, service.getRepositoryCommits(std::nullopt, u"group/sub"_s, u"project"_s, 1, 30, {}));
    QVERIFY(!commits.isEmpty());
}

void TestGitlabApiService::refusalWithoutAccountRaisesAuth()
{
    m_server.on("GET", "/projects/octo%2Fhello/merge_requests", FakeResponse::json(R"({"message":"401"})", 401));
    GitlabApiService service(m_server.url());
    AWAIT_THROWS(error, ApiAuthException,
        service.getRepositoryPullRequests(std::nullopt, u"octo"_s, u"hello"_s, 1, 30, u"all"_s));
    QCOMPARE(error.statusCode(), 401);
    QCOMPARE(error.message(), u"Authentication required to access this resource"_s);
}

void TestGitlabApiService::fileContent_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<std::optional<Account>>("account");
    QTest::addColumn<std::optional<QString>>("content");
    QTest::addColumn<bool>("logged");

    const std::optional account(testing::oauthAccount(Platform::gitlab));
    QTest::newRow("text") << FakeResponse::text("puts 'hi'\n") << account << std::optional(u"puts 'hi'\n"_s) << false;
    QTest::newRow("empty") << FakeResponse::text("") << account << std::optional<QString>() << false;
    QTest::newRow("not UTF-8") << FakeResponse::text("\xff\xfe") << account << std::optional<QString>() << true;
    QTest::newRow("private project without an account")
        << FakeResponse::json(R"({"message":"404 Project Not Found"})", 404) << std::optional<Account>()
        << std::optional<QString>() << true;
}

void TestGitlabApiService::fileContent()
{
    QFETCH(FakeResponse, response);
    QFETCH(std::optional<Account>, account);
    QFETCH(std::optional<QString>, content);
    QFETCH(bool, logged);

    m_server.on("GET", "/projects/octo%2Fhello/repository/files/app%2Fmain.rb/raw", response);
    GitlabApiService service(m_server.url());
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to fetch file content: "_s));
    AWAIT_VALUE(text, service.getFileContent(account, u"octo"_s, u"hello"_s, u"app/main.rb"_s, u"main"_s));
    QCOMPARE(text, content);
}

void TestGitlabApiService::mergeRequestFiles_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("files"); // "status filename"

    QTest::newRow("a deleted file") << QByteArray(R"({"changes":[{"old_path":"lib/old.rb","new_path":"",)"
                                                  R"("deleted_file":true,"diff":"@@ -1 +0,0 @@\n-x"}]})")
                                    << QStringList{u"removed lib/old.rb"_s};
    QTest::newRow("no changes") << QByteArray(R"({"iid":7})") << QStringList{};
}

void TestGitlabApiService::mergeRequestFiles()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, files);

    m_server.on("GET", "/projects/octo%2Fhello/merge_requests/7/changes", FakeResponse::json(answer));
    GitlabApiService service(m_server.url());
    AWAIT_VALUE(changes, service.getPullRequestFiles(std::nullopt, u"octo"_s, u"hello"_s, 7, 1, 30));
    QStringList actual;
    for (const CommitFile &file : changes)
        actual.append(file.status + u' ' + file.filename);
    QCOMPARE(actual, files);
}

void TestGitlabApiService::listsFollowNextPageHeader()
{
    m_server.clearRequests();
    m_server.on("GET", "/projects/octo%2Fhello/merge_requests/7/commits", [](const RecordedRequest &request) {
        if (request.query.endsWith("page=1"))
            return FakeResponse::jsonFile(u"gitlab/commits.json"_s).withHeader("X-Next-Page", "2");
        return FakeResponse::jsonFile(u"gitlab/commits.json"_s).withHeader("X-Next-Page", "");
    });
    GitlabApiService service(m_server.url());
    AWAIT_VALUE(commits, service.getPullRequestCommits(std::nullopt, u"octo"_s, u"hello"_s, 7, 1, 30));
    QCOMPARE(commits.size(), 4);
    QCOMPARE(testing::requestLines(m_server),
        (QStringList{u"/projects/octo%2Fhello/merge_requests/7/commits?per_page=100&page=1"_s,
            u"/projects/octo%2Fhello/merge_requests/7/commits?per_page=100&page=2"_s}));
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestGitlabApiService)
#include "tst_gitlab_api_service.moc"
