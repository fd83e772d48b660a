#include "core/services/platforms/git_api_service.h"
#include "tests/core/services/platforms/platform_test_support.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvalen {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;

class TestGitApiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void malformedFullNameSendsNothing_data();
    void malformedFullNameSendsNothing();
    void dispatchesByPlatform_data();
    void dispatchesByPlatform();

private:
    FakeHttpServer &serverOf(Platform platform)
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

    // Every platform answers from a server of its own, so a request shows which client sent it.
    FakeHttpServer m_github;
    FakeHttpServer m_bitbucket;
    FakeHttpServer m_gitlab;
    PlatformConfig m_config;
};

void TestGitApiService::init()
{
    m_config.githubApiUrl = m_github.url();
    m_config.bitbucketApiUrl = m_bitbucket.url();
    m_config.gitlabApiUrl = m_gitlab.url();
    for (FakeHttpServer *server : {&m_github, &m_bitbucket, &m_gitlab}) {
        server->clearRequests();
        server->otherwise([](const RecordedRequest &) { return FakeResponse::json("[]"); });
    }
}

void TestGitApiService::malformedFullNameSendsNothing_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("fullName");

    QTest::newRow("GitHub, three parts") << Platform::github << u"group/sub/project"_s;
    QTest::newRow("GitHub, no slash") << Platform::github << u"hello"_s;
    QTest::newRow("Bitbucket, three parts") << Platform::bitbucket << u"a/b/c"_s;
    QTest::newRow("GitLab, no slash") << Platform::gitlab << u"project"_s;
}

void TestGitApiService::malformedFullNameSendsNothing()
{
    QFETCH(Platform, platform);
    QFETCH(QString, fullName);

    GitApiService service(m_config);
    const Repository repository = testing::repositoryOf(platform, fullName);
    AWAIT_THROWS(error, std::invalid_argument, service.getCommits(std::nullopt, repository));
    QCOMPARE(QString::fromUtf8(error.what()), u"Invalid repository fullName format: "_s + fullName);
    QVERIFY(m_github.requests().isEmpty());
    QVERIFY(m_bitbucket.requests().isEmpty());
    QVERIFY(m_gitlab.requests().isEmpty());
}

void TestGitApiService::dispatchesByPlatform_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("expected"); // "<server>: path?query"

    QTest::newRow("GitHub") << Platform::github << u"octo/hello"_s
                            << u"github: /repos/octo/hello/pulls?page=1&per_page=50&state=all"_s;
    QTest::newRow("Bitbucket") << Platform::bitbucket << u"octo/hello"_s
                               << u"bitbucket: /repositories/octo/hello/pullrequests?page=1&pagelen=50"_s;
    QTest::newRow("GitLab") << Platform::gitlab << u"octo/hello"_s
                            << u"gitlab: /projects/octo%2Fhello/merge_requests?state=all&page=1&per_page=50"_s;
    QTest::newRow("GitLab subgroup")
        << Platform::gitlab << u"group/sub/project"_s
        << u"gitlab: /projects/group%2Fsub%2Fproject/merge_requests?state=all&page=1&per_page=50"_s;
}

void TestGitApiService::dispatchesByPlatform()
{
    QFETCH(Platform, platform);
    QFETCH(QString, fullName);
    QFETCH(QString, expected);

    GitApiService service(m_config);
    const Repository repository = testing::repositoryOf(platform, fullName);
    testing::run(service.getPullRequests(std::nullopt, repository, 50));

    QStringList seen;
    for (const Platform each : {Platform::github, Platform::bitbucket, Platform::gitlab}) {
        for (const QString &line : testing::requestLines(serverOf(each)))
            seen.append(enumName(each) + u": "_s + line);
    }
    QCOMPARE(seen, QStringList{expected});

    // The account list goes to the account's own platform, whatever repository is open.
    for (FakeHttpServer *server : {&m_github, &m_bitbucket, &m_gitlab})
        server->clearRequests();
    testing::run(service.getRepositories(testing::oauthAccount(platform)));
    QCOMPARE(serverOf(platform).requests().size(), 1);
    QCOMPARE(m_github.requests().size() + m_bitbucket.requests().size() + m_gitlab.requests().size(), 1);
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestGitApiService)
#include "tst_git_api_service.moc"
