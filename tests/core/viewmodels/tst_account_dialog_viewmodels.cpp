#include "core/services/auth/git_auth_service.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/add_account_viewmodel.h"
#include "core/viewmodels/auth_prompt_mixin.h"
#include "core/viewmodels/update_token_viewmodel.h"
#include "tests/core/services/auth/auth_test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;

namespace {

const QByteArray kAllScopes = "read:repository:bitbucket,read:user:bitbucket,read:pullrequest:bitbucket";
const QByteArray kBitbucketUser = R"({"username":"ada"})";

} // namespace

class TestAccountDialogViewModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void addAccount_data();
    void addAccount();
    void addAccountKeepsTextsAcrossPlatforms();
    void cancelledGithubSignInIsAbandoned();
    void tokenPages_data();
    void tokenPages();
    void updateToken_data();
    void updateToken();
    void authPrompt();

private:
    AddAccountViewModel::Services addServices();
    QList<Account> storedAccounts() { return QCoro::waitFor(m_storage->getAccounts()); }

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<SecureStorageService> m_storage;
    std::unique_ptr<BrowserAuthFlow> m_browser;
    std::unique_ptr<GitAuthService> m_auth;
    QList<QUrl> m_opened;
};

void TestAccountDialogViewModels::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    m_storage = std::make_unique<SecureStorageService>(std::make_unique<MemorySecretStore>());
    m_storage->setUserId(u"user1"_s);
    m_opened.clear();
    m_browser = std::make_unique<BrowserAuthFlow>([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    m_auth = std::make_unique<GitAuthService>(configFor(*m_server), m_browser.get());
    m_server->on("GET", "/gitlab/api/v4/user", FakeResponse::json(R"({"username":"grace"})"));
    m_server->on("GET", "/gitlab/api/v4/projects", FakeResponse::json("[]"));
    m_server->on(
        "GET", "/bitbucket/2.0/user", FakeResponse::json(kBitbucketUser).withHeader("x-oauth-scopes", kAllScopes));
}

AddAccountViewModel::Services TestAccountDialogViewModels::addServices()
{
    const PlatformConfig config = configFor(*m_server);
    return {m_auth.get(), m_storage.get(), m_browser.get(),
        [this](const QUrl &url) {
            m_opened << url;
            return true;
        },
        config.bitbucketTokenPage, config.gitlabTokenPage};
}

void TestAccountDialogViewModels::addAccount_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<FakeResponse>("answer"); // replaces the successful one; empty body keeps it
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("saved"); // the account name saved, "" for none

    QTest::newRow("gitlab") << Platform::gitlab << QString() << u"glpat"_s << QByteArray() << FakeResponse()
                            << QString() << QString() << u"grace@gitlab.com"_s;
    QTest::newRow("gitlab without the api scope")
        << Platform::gitlab << QString() << u"glpat"_s << QByteArray("/gitlab/api/v4/projects")
        << FakeResponse::json(R"({"message":"403 Forbidden"})", 403) << u"^Token is missing read_api scope"_s
        << u"Authentication error: Token is missing the read_api scope. Please create a new token with read_user and read_api scopes."_s
        << QString();
    QTest::newRow("bitbucket") << Platform::bitbucket << u"ada@example.com"_s << u"ATBB"_s << QByteArray()
                               << FakeResponse() << QString() << QString() << u"ada@bitbucket.org"_s;
    QTest::newRow("bitbucket without the user scope")
        << Platform::bitbucket << u"ada@example.com"_s << u"ATBB"_s << QByteArray("/bitbucket/2.0/user")
        << FakeResponse::json(kBitbucketUser)
               .withHeader("x-oauth-scopes", "READ:REPOSITORY:BITBUCKET,READ:PULLREQUEST:BITBUCKET")
        << u"^API token missing required scopes: read:user:bitbucket$"_s << u"Authentication failed."_s << QString();
}

void TestAccountDialogViewModels::addAccount()
{
    QFETCH(Platform, platform);
    QFETCH(QString, identity);
    QFETCH(QString, token);
    QFETCH(QByteArray, path);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, warning);
    QFETCH(QString, error);
    QFETCH(QString, saved);
    if (!path.isEmpty()) {
        m_server->on("GET", path, answer);
    }
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }
    AddAccountViewModel viewModel(addServices());
    viewModel.setInitialPlatform(platform);
    viewModel.setIdentity(identity);
    viewModel.setToken(token);
    QSignalSpy busy(&viewModel, &AddAccountViewModel::busyChanged);
    QSignalSpy finished(&viewModel, &AddAccountViewModel::finished);

    viewModel.authenticate();
    QVERIFY(viewModel.busy());
    viewModel.authenticate(); // ignored while one runs

    QTRY_VERIFY(!viewModel.busy());
    QCOMPARE(busy.size(), 2);
    QCOMPARE(viewModel.error(), error);
    QCOMPARE(finished.size(), saved.isEmpty() ? 0 : 1);
    QCOMPARE(viewModel.savedAccount() ? viewModel.savedAccount()->getAccountName() : QString(), saved);
    const QList<Account> stored = storedAccounts();
    QCOMPARE(stored.size(), saved.isEmpty() ? 0 : 1);
}

void TestAccountDialogViewModels::addAccountKeepsTextsAcrossPlatforms()
{
    AddAccountViewModel viewModel(addServices());
    viewModel.setInitialPlatform(std::nullopt);
    QCOMPARE(viewModel.platform(), 0);
    viewModel.setIdentity(u"ada@example.com"_s);
    viewModel.setToken(u"ATBB"_s);
    viewModel.setPlatform(2);
    viewModel.setPlatform(1);
    QCOMPARE(viewModel.identity(), u"ada@example.com"_s);
    QCOMPARE(viewModel.token(), u"ATBB"_s);

    viewModel.authenticate();
    QTRY_VERIFY(viewModel.savedAccount());
    QCOMPARE(viewModel.savedAccount()->email, u"ada@example.com"_s);
}

void TestAccountDialogViewModels::cancelledGithubSignInIsAbandoned()
{
    AddAccountViewModel viewModel(addServices());
    viewModel.setIdentity(u"ada"_s);
    viewModel.authenticate();
    QVERIFY(m_browser->isWaiting());
    QCOMPARE(m_opened.size(), 1);

    viewModel.cancel();

    QVERIFY(!m_browser->isWaiting());
    QTRY_VERIFY(!viewModel.busy());
    QCOMPARE(viewModel.error(), QString());
    QCOMPARE(viewModel.savedAccount().has_value(), false);
    QVERIFY(m_server->requests().isEmpty());
}

void TestAccountDialogViewModels::tokenPages_data()
{
    QTest::addColumn<bool>("bitbucket");
    QTest::addColumn<QUrl>("page");
    QTest::newRow("bitbucket") << true << QUrl(u"https://bitbucket.example/tokens"_s);
    QTest::newRow("gitlab") << false << QUrl(u"https://gitlab.example/tokens"_s);
}

void TestAccountDialogViewModels::tokenPages()
{
    QFETCH(bool, bitbucket);
    QFETCH(QUrl, page);
    AddAccountViewModel viewModel(addServices());
    if (bitbucket) {
        viewModel.openBitbucketTokenPage();
    } else {
        viewModel.openGitlabTokenPage();
    }
    QCOMPARE(m_opened, QList{page});
}

void TestAccountDialogViewModels::updateToken_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("savedToken"); // "" for nothing saved

    const FakeResponse accepted = FakeResponse::json(kBitbucketUser).withHeader("x-oauth-scopes", kAllScopes);
    QTest::newRow("only spaces") << u"   "_s << accepted << u"Please enter an API token."_s << QString();
    QTest::newRow("empty") << QString() << accepted << u"Please enter an API token."_s << QString();
    QTest::newRow("refused") << u"ATBB-bad"_s << FakeResponse::json("{}", 401)
                             << u"Invalid API token. Please check and try again."_s << QString();
    QTest::newRow("accepted, trimmed") << u"  ATBB-new "_s << accepted << QString() << u"ATBB-new"_s;
}

void TestAccountDialogViewModels::updateToken()
{
    QFETCH(QString, typed);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, error);
    QFETCH(QString, savedToken);
    m_server->on("GET", "/bitbucket/2.0/user", answer);
    if (answer.status == 401) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to authenticate account: HTTP 401"_s));
    }
    Account account = Account::createBitbucketAccount(u"ATBB-old"_s, u"ada@example.com"_s);
    account.username = u"ada"_s;
    account.avatarUrl = u"https://bb.example/ada.png"_s;
    UpdateTokenViewModel viewModel({m_auth.get(), m_storage.get()});
    viewModel.setAccount(account);
    QCOMPARE(viewModel.email(), u"ada@example.com"_s);
    viewModel.setToken(typed);
    QSignalSpy busy(&viewModel, &UpdateTokenViewModel::busyChanged);

    viewModel.submit();
    QTRY_VERIFY(!viewModel.busy());

    QCOMPARE(viewModel.error(), error);
    const bool asked = !typed.trimmed().isEmpty();
    QCOMPARE(busy.size(), asked ? 2 : 0);
    QCOMPARE(m_server->requests().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_server->lastRequest().header("Authorization"),
            "Basic " + (u"ada@example.com:"_s + typed.trimmed()).toUtf8().toBase64());
    }
    QCOMPARE(viewModel.savedAccount() ? viewModel.savedAccount()->token : QString(), savedToken);
    const QList<Account> stored = storedAccounts();
    QCOMPARE(stored.size(), savedToken.isEmpty() ? 0 : 1);
    if (!savedToken.isEmpty()) {
        QCOMPARE(stored.first().token, savedToken);
        QCOMPARE(stored.first().email, u"ada@example.com"_s);
        QCOMPARE(stored.first().username, u"ada"_s);
        QCOMPARE(stored.first().authentication, Authentication::basic);
    }
}

void TestAccountDialogViewModels::authPrompt()
{
    struct WithMember
    {
        QString message;
    };
    struct WithFunction
    {
        [[nodiscard]] QString message() const { return u"from a function"_s; }
    };
    int changes = 0;
    AuthPromptMixin prompt([&changes] { ++changes; });
    QCOMPARE(prompt.needsAuthentication(), false);
    QCOMPARE(prompt.authPromptMessage(), std::optional<QString>());

    prompt.setNeedsAuthentication(WithMember{u"Sign in to GitHub"_s}, Platform::github);
    QCOMPARE(prompt.needsAuthentication(), true);
    QCOMPARE(prompt.authPromptMessage(), std::optional(u"Sign in to GitHub"_s));
    prompt.setNeedsAuthentication(WithMember{u"Sign in to GitHub"_s}, Platform::gitlab);
    QCOMPARE(changes, 1);
    prompt.setNeedsAuthentication(WithFunction{}, Platform::bitbucket);
    QCOMPARE(prompt.authPromptText(), u"from a function"_s);

    prompt.clearNeedsAuthentication();
    QCOMPARE(prompt.needsAuthentication(), false);
    QCOMPARE(prompt.authPromptMessage(), std::optional<QString>());
    QCOMPARE(changes, 3);
}

QTEST_GUILESS_MAIN(TestAccountDialogViewModels)
#include "tst_account_dialog_viewmodels.moc"
