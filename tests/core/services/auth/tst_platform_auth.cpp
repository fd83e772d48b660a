#include "core/services/auth/auth_errors.h"
#include "core/services/auth/git_auth_service.h"
#include "tests/core/services/auth/auth_test_support.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;

namespace {

const QByteArray kBitbucketUser =
    R"({"username":"ada","nickname":"Ada L","links":{"avatar":{"href":"https://bb.example/ada.png"}}})";
const QByteArray kGitlabUser =
    R"({"username":"grace","email":"grace@example.com","avatar_url":"https://gl.example/g.png"})";
const QString kMissingScopeText =
    u"Token is missing the read_api scope. Please create a new token with read_user and read_api scopes."_s;

Account githubAccount(std::optional<QString> refreshToken)
{
    Account account = Account::createGithubAccount(u"ada"_s);
    account.token = u"gho_old"_s;
    account.refreshToken = std::move(refreshToken);
    return account;
}

} // namespace

class TestPlatformAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void bitbucketScopes_data();
    void bitbucketScopes();
    void gitlabSignIn_data();
    void gitlabSignIn();
    void githubRefresh_data();
    void githubRefresh();
    void verifyAccount_data();
    void verifyAccount();
    void tokensCannotBeRenewed_data();
    void tokensCannotBeRenewed();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<GitAuthService> m_auth;
};

void TestPlatformAuth::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    m_auth = std::make_unique<GitAuthService>(configFor(*m_server), nullptr);
}

void TestPlatformAuth::bitbucketScopes_data()
{
    QTest::addColumn<std::optional<QByteArray>>("scopes");
    QTest::addColumn<QString>("missing"); // "" when accepted

    QTest::newRow("all three") << std::optional<QByteArray>(
        "read:repository:bitbucket,read:user:bitbucket,read:pullrequest:bitbucket")
                               << QString();
    QTest::newRow("a capital, spaces") << std::optional<QByteArray>(
        "read:repository:bitbucket, READ:USER:BITBUCKET, read:pullrequest:bitbucket")
                                       << QString();
    QTest::newRow("a capital, no spaces")
        << std::optional<QByteArray>("Read:Repository:Bitbucket,read:user:bitbucket,read:pullrequest:bitbucket")
        << QString();
    QTest::newRow("absent") << std::optional<QByteArray>() << QString();
    QTest::newRow("empty") << std::optional<QByteArray>("") << QString();
    QTest::newRow("no user scope") << std::optional<QByteArray>("read:repository:bitbucket,read:pullrequest:bitbucket")
                                   << u"read:user:bitbucket"_s;
    QTest::newRow("no user scope, capitals")
        << std::optional<QByteArray>("READ:REPOSITORY:BITBUCKET, READ:PULLREQUEST:BITBUCKET")
        << u"read:user:bitbucket"_s;
    QTest::newRow("only the user scope") << std::optional<QByteArray>("Read:User:Bitbucket")
                                         << u"read:repository:bitbucket, read:pullrequest:bitbucket"_s;
}

void TestPlatformAuth::bitbucketScopes()
{
    QFETCH(std::optional<QByteArray>, scopes);
    QFETCH(QString, missing);
    FakeResponse user = FakeResponse::json(kBitbucketUser);
    if (scopes) {
        user.withHeader("x-oauth-scopes", *scopes);
    }
    m_server->on("GET", "/bitbucket/2.0/user", user);
    if (!missing.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"API token missing required scopes: "_s + missing));
    }

    const auto outcome =
        outcomeOf(m_auth->authenticateAccount(Account::createBitbucketAccount(u"ATBB-token"_s, u"ada@example.com"_s)));

    QCOMPARE(outcome.failure, std::optional<QString>());
    QCOMPARE(m_server->lastRequest().header("Authorization"),
        "Basic " + QByteArray("ada@example.com:ATBB-token").toBase64());
    QCOMPARE(outcome.value->has_value(), missing.isEmpty());
    if (missing.isEmpty()) {
        const Account &account = **outcome.value;
        QCOMPARE(account.platform, Platform::bitbucket);
        QCOMPARE(account.authentication, Authentication::basic);
        QCOMPARE(account.username, u"ada"_s);
        QCOMPARE(account.token, u"ATBB-token"_s);
        QCOMPARE(account.email, u"ada@example.com"_s);
        QCOMPARE(account.avatarUrl, std::optional(u"https://bb.example/ada.png"_s));
    }
}

void TestPlatformAuth::gitlabSignIn_data()
{
    QTest::addColumn<int>("userStatus");
    QTest::addColumn<int>("projectsStatus");
    QTest::addColumn<QString>("failure"); // what the sign-in throws, "" for none
    QTest::addColumn<QString>("warning"); // a pattern of the warning logged, "" for none
    QTest::addColumn<bool>("signedIn");

    QTest::newRow("both scopes") << 200 << 200 << QString() << QString() << true;
    QTest::newRow("no api scope") << 200 << 403 << kMissingScopeText << u"^Token is missing read_api scope: HTTP 403"_s
                                  << false;
    QTest::newRow("token refused") << 401 << 200 << QString() << u"^Failed to authenticate GitLab account: HTTP 401"_s
                                   << false;
}

void TestPlatformAuth::gitlabSignIn()
{
    QFETCH(int, userStatus);
    QFETCH(int, projectsStatus);
    QFETCH(QString, failure);
    QFETCH(QString, warning);
    QFETCH(bool, signedIn);
    m_server->on("GET", "/gitlab/api/v4/user", FakeResponse::json(kGitlabUser, userStatus));
    m_server->on("GET", "/gitlab/api/v4/projects", FakeResponse::json("[]", projectsStatus));
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }

    const auto outcome = outcomeOf(m_auth->authenticateAccount(Account::createGitlabAccount(u"glpat-secret"_s)));

    QCOMPARE(outcome.failure.value_or(QString()), failure);
    for (const RecordedRequest &request : m_server->requests()) {
        QCOMPARE(request.header("PRIVATE-TOKEN"), "glpat-secret");
    }
    if (userStatus == 200) {
        QCOMPARE(m_server->lastRequest().path, "/gitlab/api/v4/projects");
        QCOMPARE(m_server->lastRequest().query, "membership=true&per_page=1");
    }
    QCOMPARE(outcome.value.has_value() && outcome.value->has_value(), signedIn);
    if (signedIn) {
        const Account &account = **outcome.value;
        QCOMPARE(account.platform, Platform::gitlab);
        QCOMPARE(account.authentication, Authentication::oauth2);
        QCOMPARE(account.username, u"grace"_s);
        QCOMPARE(account.token, u"glpat-secret"_s);
        QCOMPARE(account.email, u"grace@example.com"_s);
        QCOMPARE(account.avatarUrl, std::optional(u"https://gl.example/g.png"_s));
    }
}

void TestPlatformAuth::githubRefresh_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QByteArray>("answer"); // "" when no request may be made
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<QString>>("refreshToken");

    QTest::newRow("new refresh token") << std::optional(u"ghr_old"_s)
                                       << QByteArray(R"({"access_token":"gho_new","refresh_token":"ghr_new"})")
                                       << std::optional(u"gho_new"_s) << std::optional(u"ghr_new"_s);
    QTest::newRow("keeps the old refresh token")
        << std::optional(u"ghr_old"_s) << QByteArray(R"({"access_token":"gho_new"})") << std::optional(u"gho_new"_s)
        << std::optional(u"ghr_old"_s);
    QTest::newRow("refused") << std::optional(u"ghr_old"_s)
                             << QByteArray(R"({"error":"bad_refresh_token","error_description":"expired"})")
                             << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("no refresh token") << std::optional<QString>() << QByteArray() << std::optional<QString>()
                                      << std::optional<QString>();
    QTest::newRow("empty refresh token") << std::optional(QString()) << QByteArray() << std::optional<QString>()
                                         << std::optional<QString>();
}

void TestPlatformAuth::githubRefresh()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QByteArray, answer);
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<QString>, refreshToken);
    m_server->on("POST", "/login/oauth/access_token", FakeResponse::json(answer));
    if (answer.contains("error")) {
        QTest::ignoreMessage(QtWarningMsg, "Failed to refresh token: bad_refresh_token");
    }

    const auto outcome = outcomeOf(m_auth->refreshToken(githubAccount(stored)));

    QCOMPARE(outcome.failure, std::optional<QString>());
    const std::optional<Account> renewed = *outcome.value;
    QCOMPARE(renewed ? std::optional(renewed->token) : std::nullopt, token);
    QCOMPARE(renewed ? renewed->refreshToken : std::nullopt, refreshToken);
    if (renewed) {
        QCOMPARE(renewed->username, u"ada"_s);
    }
    if (answer.isEmpty()) {
        QVERIFY(m_server->requests().isEmpty());
        return;
    }
    const RecordedRequest &request = m_server->lastRequest();
    QCOMPARE(request.header("Accept"), "application/json");
    QCOMPARE(request.body,
        R"({"client_id":"Iv1.0123456789abcdef","client_secret":"0123456789abcdef0123456789abcdef01234567",)"
        R"("grant_type":"refresh_token","refresh_token":"ghr_old"})");
}

void TestPlatformAuth::verifyAccount_data()
{
    QTest::addColumn<Account>("account");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("verified");

    const Account github = githubAccount(std::nullopt);
    const Account bitbucket = Account::createBitbucketAccount(u"ATBB"_s, u"ada@example.com"_s);
    const Account gitlab = Account::createGitlabAccount(u"glpat"_s);
    QTest::newRow("github") << github << QByteArray("/github-api/user") << 200 << QByteArray(R"({"login":"ada"})")
                            << QString() << true;
    QTest::newRow("github, no login") << github << QByteArray("/github-api/user") << 200 << QByteArray("{}")
                                      << QString() << false;
    QTest::newRow("github refused") << github << QByteArray("/github-api/user") << 401 << QByteArray("{}")
                                    << u"^Failed to verify account: HTTP 401"_s << false;
    QTest::newRow("bitbucket") << bitbucket << QByteArray("/bitbucket/2.0/user") << 200 << kBitbucketUser << QString()
                               << true;
    QTest::newRow("bitbucket refused") << bitbucket << QByteArray("/bitbucket/2.0/user") << 401 << QByteArray("{}")
                                       << u"^Failed to verify account: HTTP 401"_s << false;
    QTest::newRow("gitlab") << gitlab << QByteArray("/gitlab/api/v4/user") << 200 << kGitlabUser << QString() << true;
    QTest::newRow("gitlab, empty answer")
        << gitlab << QByteArray("/gitlab/api/v4/user") << 200 << QByteArray("{}") << QString() << false;
    QTest::newRow("gitlab refused") << gitlab << QByteArray("/gitlab/api/v4/user") << 401 << QByteArray("{}")
                                    << u"^Failed to verify GitLab account: HTTP 401"_s << false;
}

void TestPlatformAuth::verifyAccount()
{
    QFETCH(Account, account);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, warning);
    QFETCH(bool, verified);
    m_server->on("GET", path, FakeResponse::json(body, status));
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }

    const auto outcome = outcomeOf(m_auth->verifyAccount(account));

    QCOMPARE(outcome.value, std::optional(verified));
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->lastRequest().path, path);
}

void TestPlatformAuth::tokensCannotBeRenewed_data()
{
    QTest::addColumn<Account>("account");
    Account bitbucket = Account::createBitbucketAccount(u"ATBB"_s, u"ada@example.com"_s);
    bitbucket.refreshToken = u"r"_s;
    Account gitlab = Account::createGitlabAccount(u"glpat"_s);
    gitlab.refreshToken = u"r"_s;
    QTest::newRow("bitbucket") << bitbucket;
    QTest::newRow("gitlab") << gitlab;
}

void TestPlatformAuth::tokensCannotBeRenewed()
{
    QFETCH(Account, account);
    const auto outcome = outcomeOf(m_auth->refreshToken(account));
    QVERIFY(outcome.value);
    QCOMPARE(outcome.value->has_value(), false);
    QVERIFY(m_server->requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestPlatformAuth)
#include "tst_platform_auth.moc"
