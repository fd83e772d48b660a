// The session against the backend `make test` starts.

#include "core/services/parse_service.h"
#include "core/services/secure_storage_service.h"
#include "tests/core/parse/backend_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvalen;
using namespace korvalen::parse::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// One "run of the program": its own client and service over a session store that outlives it.
struct Run
{
    Run(parse::SessionStore *sessions, const parse::ParseConfig &config)
        : storage(std::make_unique<MemorySecretStore>()), client(sessions), service(&storage, &client, config)
    {
        QCoro::waitFor(service.initialize());
    }

    SecureStorageService storage;
    parse::ParseClient client;
    ParseService service;
};

parse::ParseConfig unreachable(parse::ParseConfig config)
{
    config.serverUrl = QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(closedPort()));
    return config;
}

QCoro::Task<bool> signUpThenLogIn(ParseService *service, QString email)
{
    const parse::Status created = co_await service->signUp(email, kPassword, u"Someone"_s);
    if (!created.ok())
        co_return false;
    co_return co_await service->login(email, kPassword);
}

} // namespace

class TestParseService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initializeTwiceConfiguresOnce()
    {
        parse::MemorySessionStore sessions;
        const parse::ParseConfig config{QUrl(u"http://127.0.0.1:1/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:1/"_s)};
        Run run(&sessions, config);
        QCoro::waitFor(run.service.initialize());
        QCOMPARE(run.client.config(), config);
        QCOMPARE(run.service.registeredClassNames(),
                 (QStringList{u"UserRepository"_s, u"Repository"_s, u"Review"_s, u"ReviewUser"_s, u"ReviewAgent"_s,
                              u"ReviewCommit"_s, u"Agent"_s, u"ReviewAnnotation"_s, u"TokenUsage"_s,
                              u"Notification"_s}));
        QCOMPARE(run.service.registeredClasses().size(), std::size_t(10));
    }

    void signUpNeverSignsIn()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        parse::MemorySessionStore sessions;
        Run run(&sessions, backend->config);
        const auto created = awaitTask(run.service.signUp(uniqueEmail(u"new"_s), kPassword, u"New"_s));
        QVERIFY(created && created->ok());
        QVERIFY(run.service.currentUser().isNull());
        QVERIFY(!run.storage.userId());
    }

    void signUpRefusals_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("backend's message") << true << u"short"_s << u"Password must be at least 8 characters"_s;
        QTest::newRow("no message from an unreachable backend") << false << kPassword << u"Failed to create account."_s;
    }

    void signUpRefusals()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        QFETCH(bool, reachable);
        QFETCH(QString, password);
        QFETCH(QString, message);
        parse::MemorySessionStore sessions;
        Run run(&sessions, reachable ? backend->config : unreachable(backend->config));
        const auto refused = awaitTask(run.service.signUp(uniqueEmail(u"refused"_s), password, u"X"_s));
        QVERIFY(refused && !refused->ok());
        QCOMPARE(refused->error().message, message);
    }

    void wrongPasswordLeavesNobodySignedIn()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        parse::MemorySessionStore sessions;
        Run run(&sessions, backend->config);
        const QString email = uniqueEmail(u"wrong"_s);
        QVERIFY(awaitTask(run.service.signUp(email, kPassword, u"W"_s))->ok());
        QSignalSpy changed(&run.service, &ParseService::currentUserChanged);
        QCOMPARE(awaitTask(run.service.login(email, u"Not-the-1-password"_s)), std::optional<bool>(false));
        QVERIFY(run.service.currentUser().isNull());
        QCOMPARE(changed.count(), 0);
    }

    void signInMatchesTheAddressInAnyCase()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        parse::MemorySessionStore sessions;
        Run run(&sessions, backend->config);
        const QString email = uniqueEmail(u"case"_s);
        QVERIFY(awaitTask(run.service.signUp(email, kPassword, u"C"_s))->ok());
        QCOMPARE(awaitTask(run.service.login(u"  "_s + email.toUpper() + u" "_s, kPassword)), std::optional<bool>(true));
    }

    void sessionSurvivesARestartWithoutARequest()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        parse::MemorySessionStore sessions;
        QString userId;
        {
            Run first(&sessions, backend->config);
            QCOMPARE(awaitTask(signUpThenLogIn(&first.service, uniqueEmail(u"restart"_s))), std::optional<bool>(true));
            userId = first.service.currentUser().objectId();
            QCOMPARE(first.storage.userId(), std::optional<QString>(userId));
        }
        // The second run cannot reach the backend: the session comes from the store alone.
        Run second(&sessions, unreachable(backend->config));
        QSignalSpy changed(&second.service, &ParseService::currentUserChanged);
        QCOMPARE(awaitTask(second.service.userLoggedIn()), std::optional<bool>(true));
        QCOMPARE(second.service.currentUser().objectId(), userId);
        QCOMPARE(second.storage.userId(), std::optional<QString>(userId));
        QCOMPARE(changed.count(), 1);
    }

    void noStoredSessionStillNotifies()
    {
        parse::MemorySessionStore sessions;
        Run run(&sessions, parse::ParseConfig{QUrl(u"http://127.0.0.1:1/parse/"_s), u"a"_s, u"k"_s, QUrl()});
        QSignalSpy changed(&run.service, &ParseService::currentUserChanged);
        QCOMPARE(awaitTask(run.service.userLoggedIn()), std::optional<bool>(false));
        QCOMPARE(changed.count(), 1);
    }

    void switchingUsersSwitchesTheStoredUserId()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        parse::MemorySessionStore sessions;
        Run run(&sessions, backend->config);
        QVERIFY(*awaitTask(signUpThenLogIn(&run.service, uniqueEmail(u"first"_s))));
        const auto firstId = run.storage.userId();
        QCoro::waitFor(run.service.logout());
        QVERIFY(run.service.currentUser().isNull());
        QVERIFY(!run.storage.userId());
        QVERIFY(*awaitTask(signUpThenLogIn(&run.service, uniqueEmail(u"second"_s))));
        QVERIFY(run.storage.userId());
        QVERIFY(run.storage.userId() != firstId);
    }

    void signOutWhileUnreachableStillSignsOut()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        parse::MemorySessionStore sessions;
        {
            Run online(&sessions, backend->config);
            QVERIFY(*awaitTask(signUpThenLogIn(&online.service, uniqueEmail(u"offline"_s))));
        }
        Run offline(&sessions, unreachable(backend->config));
        QVERIFY(*awaitTask(offline.service.userLoggedIn()));
        QCoro::waitFor(offline.service.logout());
        QVERIFY(offline.service.currentUser().isNull());
        QVERIFY(!offline.storage.userId());
        QVERIFY(!*awaitTask(sessions.load()));
    }
};

QTEST_GUILESS_MAIN(TestParseService)
#include "tst_parse_service.moc"
