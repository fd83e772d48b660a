#include "core/services/auth/browser_auth_flow.h"
#include "core/services/auth/github_auth_service.h"
#include "core/services/single_instance.h"
#include "tests/core/services/auth/auth_test_support.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;

namespace {

// What the fake authorise endpoint sends the browser back with, given the query it was opened
// with.
using Redirect = std::function<QByteArray(const QUrlQuery &)>;

QByteArray callbackWith(const QString &code, const QString &state)
{
    QUrlQuery query;
    if (!code.isNull()) {
        query.addQueryItem(u"code"_s, code);
    }
    query.addQueryItem(u"state"_s, state);
    return "korvalen://callback?" + query.toString(QUrl::FullyEncoded).toUtf8();
}

} // namespace

Q_DECLARE_METATYPE(Redirect)

// The whole browser sign-in: the authorise page is a fake endpoint, the "browser" fetches it and
// hands the address it is redirected to over a second local-socket connection, as a second start
// of the program would.
class TestGithubSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void signsIn();
    void refusals_data();
    void refusals();
    void userInfoFailureKeepsTheToken();
    void timesOut();
    void cancelAbandonsTheWait();
    void secondStartIsRefused();

private:
    Outcome<std::optional<Account>> signIn(std::chrono::milliseconds timeLimit = BrowserAuthFlow::defaultTimeLimit);

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<SingleInstance> m_instance;
    QNetworkAccessManager m_browser;
    QList<QUrl> m_opened;
    bool m_browserAnswers = true;
    Redirect m_redirect;
};

void TestGithubSignIn::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    m_instance = std::make_unique<SingleInstance>(u"korvalen-test-"_s + QUuid::createUuid().toString(QUuid::Id128));
    QVERIFY(m_instance->listen());
    m_opened.clear();
    m_browserAnswers = true;
    m_redirect = [](const QUrlQuery &query) {
        return callbackWith(u"the-code"_s, query.queryItemValue(u"state"_s, QUrl::FullyDecoded));
    };
    m_server->on("GET", "/login/oauth/authorize", [this](const RecordedRequest &request) {
        FakeResponse found = FakeResponse::text("", 302);
        found.withHeader("Location", m_redirect(QUrlQuery(QString::fromLatin1(request.query))));
        return found;
    });
    m_server->on("POST", "/login/oauth/access_token",
        FakeResponse::json(R"({"access_token":"gho_access","refresh_token":"ghr_refresh","token_type":"bearer"})"));
    m_server->on("GET", "/github-api/user",
        FakeResponse::json(R"({"login":"ada","avatar_url":"https://avatars.example/ada.png"})"));
}

void TestGithubSignIn::cleanup()
{
    m_instance.reset();
    m_server.reset();
}

Outcome<std::optional<Account>> TestGithubSignIn::signIn(std::chrono::milliseconds timeLimit)
{
    const QString channel = m_instance->serverName();
    BrowserAuthFlow flow(
        [this, channel](const QUrl &url) {
            m_opened << url;
            if (!m_browserAnswers) {
                return true;
            }
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply *reply = m_browser.get(request);
            connect(reply, &QNetworkReply::finished, reply, [reply, channel] {
                const QString location = QString::fromUtf8(reply->rawHeader("Location"));
                QVERIFY(SingleInstance::sendToRunning(channel, {location}));
                reply->deleteLater();
            });
            return true;
        },
        timeLimit);
    connect(m_instance.get(), &SingleInstance::messageReceived, &flow,
        [&flow](const QString &message) { flow.deliver(QUrl(message)); });
    GithubAuthService service(configFor(*m_server), &flow);
    return outcomeOf(service.authenticateAccount(Account::createGithubAccount(u"ada"_s)));
}

void TestGithubSignIn::signsIn()
{
    const auto outcome = signIn();

    QCOMPARE(outcome.failure, std::optional<QString>());
    QVERIFY(outcome.value->has_value());
    const Account &account = **outcome.value;
    QCOMPARE(account.platform, Platform::github);
    QCOMPARE(account.authentication, Authentication::oauth2);
    QCOMPARE(account.username, u"ada"_s);
    QCOMPARE(account.token, u"gho_access"_s);
    QCOMPARE(account.refreshToken, std::optional(u"ghr_refresh"_s));
    QCOMPARE(account.avatarUrl, std::optional(u"https://avatars.example/ada.png"_s));
    QCOMPARE(account.email, QString());

    QCOMPARE(m_opened.size(), 1);
    const QUrlQuery authorize(m_opened.first());
    QCOMPARE(m_opened.first().path(), u"/login/oauth/authorize"_s);
    QCOMPARE(authorize.queryItemValue(u"client_id"_s), u"Iv1.0123456789abcdef"_s);
    QCOMPARE(authorize.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded), u"korvalen://callback"_s);
    QCOMPARE(authorize.queryItemValue(u"scope"_s), u"repo"_s);
    QCOMPARE(authorize.queryItemValue(u"login"_s), u"ada"_s);
    QCOMPARE(authorize.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    QVERIFY(authorize.queryItemValue(u"state"_s).size() >= 32);

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    const RecordedRequest &exchange = requests.at(1);
    QCOMPARE(exchange.path, "/login/oauth/access_token");
    QCOMPARE(exchange.header("Accept"), "application/json");
    const QRegularExpression body(
        uR"re(^\{"client_id":"Iv1\.0123456789abcdef","client_secret":"0123456789abcdef0123456789abcdef01234567",)re"
        uR"re("code":"the-code","redirect_uri":"korvalen://callback","code_verifier":"([A-Za-z0-9_-]{43,128})"\}$)re"_s);
    const auto match = body.match(QString::fromUtf8(exchange.body));
    QVERIFY2(match.hasMatch(), exchange.body.constData());
    // The verifier sent with the code is the one whose hash went to the authorise page.
    const QByteArray challenge = QCryptographicHash::hash(match.captured(1).toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(authorize.queryItemValue(u"code_challenge"_s).toLatin1(), challenge);

    const RecordedRequest &user = requests.at(2);
    QCOMPARE(user.path, "/github-api/user");
    QCOMPARE(user.header("Authorization"), "Bearer gho_access");
    QCOMPARE(user.header("Accept"), "application/vnd.github.v3+json");
}

void TestGithubSignIn::refusals_data()
{
    QTest::addColumn<Redirect>("redirect");
    QTest::addColumn<QByteArray>("exchangeAnswer"); // "" keeps the successful one
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("exchanged");

    const auto sameState = [](const QUrlQuery &query) { return query.queryItemValue(u"state"_s, QUrl::FullyDecoded); };
    QTest::newRow("foreign state") << Redirect([](const QUrlQuery &) {
        return callbackWith(u"the-code"_s, u"forged"_s);
    }) << QByteArray() << u"Authorization failed: the answer did not come from this sign-in."_s
                                   << false;
    QTest::newRow("no code") << Redirect(
        [sameState](const QUrlQuery &query) { return callbackWith(QString(), sameState(query)); })
                             << QByteArray() << u"Authorization failed: no code returned"_s << false;
    QTest::newRow("access denied") << Redirect([sameState](const QUrlQuery &query) {
        return "korvalen://callback?error=access_denied&state=" + sameState(query).toUtf8();
    }) << QByteArray() << u"Authorization failed: no code returned"_s
                                   << false;
    QTest::newRow("exchange refused") << Redirect()
                                      << QByteArray(R"({"error":"bad_verification_code",)"
                                                    R"("error_description":"The code is incorrect."})")
                                      << u"Token exchange failed: The code is incorrect."_s << true;
    QTest::newRow("exchange refused, no description")
        << Redirect() << QByteArray(R"({"error":"incorrect_client_credentials"})")
        << u"Token exchange failed: incorrect_client_credentials"_s << true;
}

void TestGithubSignIn::refusals()
{
    QFETCH(Redirect, redirect);
    QFETCH(QByteArray, exchangeAnswer);
    QFETCH(QString, failure);
    QFETCH(bool, exchanged);
    if (redirect) {
        m_redirect = redirect;
    }
    if (!exchangeAnswer.isEmpty()) {
        m_server->on("POST", "/login/oauth/access_token", FakeResponse::json(exchangeAnswer));
    }
    if (failure.contains(u"this sign-in"_s)) {
        QTest::ignoreMessage(QtWarningMsg, "A sign-in callback with a foreign state was refused");
    }

    const auto outcome = signIn();

    QCOMPARE(outcome.failure, std::optional(failure));
    QCOMPARE(m_server->requests().size(), exchanged ? 2 : 1);
}

void TestGithubSignIn::userInfoFailureKeepsTheToken()
{
    m_server->on("GET", "/github-api/user", FakeResponse::json("{}", 500));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to fetch user info: HTTP 500"_s));

    const auto outcome = signIn();

    QVERIFY(outcome.value && outcome.value->has_value());
    QCOMPARE((*outcome.value)->username, QString());
    QCOMPARE((*outcome.value)->token, u"gho_access"_s);
    QCOMPARE((*outcome.value)->avatarUrl, std::optional<QString>());
}

void TestGithubSignIn::timesOut()
{
    m_browserAnswers = false;
    QTest::ignoreMessage(QtWarningMsg, "No sign-in callback arrived within the time limit");

    const auto outcome = signIn(std::chrono::milliseconds(0));

    QCOMPARE(outcome.failure, std::optional(u"Sign-in timed out: no answer came back from the browser."_s));
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_server->requests().isEmpty());
}

void TestGithubSignIn::cancelAbandonsTheWait()
{
    BrowserAuthFlow flow([](const QUrl &) { return true; });
    auto running = captureOutcome(flow.run(QUrl(u"https://github.example/authorize"_s), u"korvalen"_s));
    QVERIFY(flow.isWaiting());

    flow.cancel();

    QVERIFY(!flow.isWaiting());
    const auto outcome = QCoro::waitFor(std::move(running));
    QCOMPARE(outcome.failure, std::optional(u"Sign-in was cancelled."_s));
    // Nothing waits now: a late callback is not taken.
    QTest::ignoreMessage(QtInfoMsg, "A sign-in callback arrived with no sign-in waiting for it");
    QVERIFY(!flow.deliver(QUrl(u"korvalen://callback?code=late"_s)));
}

void TestGithubSignIn::secondStartIsRefused()
{
    SingleInstance second(m_instance->serverName());
    QVERIFY(!second.listen());
}

QTEST_GUILESS_MAIN(TestGithubSignIn)
#include "tst_github_sign_in.moc"
