#include "recording_services.h"

#include "core/parse/parse_client.h"
#include "core/parse/session_store.h"
#include "core/services/parse_service.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/login_viewmodel.h"
#include "core/viewmodels/signup_viewmodel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;

namespace {

// The throwaway backend that make test starts, if this run has one.
std::optional<parse::ParseConfig> testBackend()
{
    const QString path = qEnvironmentVariable("KORVALEN_TEST_CLIENT_CONFIG");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    return parse::ParseConfig{QUrl(json[u"serverUrl"_s].toString()), json[u"appId"_s].toString(),
        json[u"clientKey"_s].toString(), QUrl(json[u"liveQueryUrl"_s].toString())};
}

// A loopback address where nothing listens.
parse::ParseConfig unreachableBackend()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return {
        QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(port)), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:%1/"_s.arg(port))};
}

QString uniqueEmail(const QString &what)
{
    return u"shell-%1-%2@example.com"_s.arg(what, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

const QString goodPassword = u"Sunrise42"_s;

// The refusal's message, or empty once the account exists.
QCoro::Task<QString> signUpRefusal(ParseService *parse, QString email, QString password, QString displayName)
{
    const parse::Status created = co_await parse->signUp(email, password, displayName);
    co_return created.ok() ? QString() : created.error().message;
}

// The session services as the app builds them, over in-memory stores, and the recording
// stand-ins for the rest.
struct Session
{
    explicit Session(const parse::ParseConfig &config)
        : storage(std::make_unique<MemorySecretStore>())
        , client(&sessions)
        , parse(&storage, &client, config)
        , navigation(&log)
        , analytics(&log)
        , notifications(&log)
        , dialogs(&log)
    {
        QCoro::waitFor(parse.initialize());
    }

    LoginViewModel::Services login() { return {&navigation, &parse, &analytics, &notifications}; }
    SignupViewModel::Services signup() { return {&navigation, &dialogs, &parse, &analytics}; }

    QStringList log;
    SecureStorageService storage;
    parse::MemorySessionStore sessions;
    parse::ParseClient client;
    ParseService parse;
    RecordingNavigation navigation;
    RecordingAnalytics analytics;
    RecordingNotifications notifications;
    RecordingDialogs dialogs;
};

// Starts `run` and waits for the view model to be idle again.
template<typename ViewModel, typename Run>
bool runToIdle(ViewModel &viewModel, Run run)
{
    QSignalSpy busy(&viewModel, &ViewModel::busyChanged);
    run();
    return busy.count() >= 2 || QTest::qWaitFor([&] { return busy.count() >= 2; }, 30'000);
}

} // namespace

class TestAuthViewModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // No backend needed.
    void passwordRules_data();
    void passwordRules();
    void signupChecksBeforeSending_data();
    void signupChecksBeforeSending();
    void settersCompareBeforeEmitting();
    void canLoginFollowsBothBoxes_data();
    void canLoginFollowsBothBoxes();
    void resetWithoutEmailSendsNothing_data();
    void resetWithoutEmailSendsNothing();
    void unreachableBackendRefusesSignIn();

    // Against the real backend.
    void signupCreatesAccountWithoutSigningIn();
    void signupRefusalShowsBackendMessage();
    void loginIdentifiesTracksSubscribesAndGoesHome();
    void loginWithWrongPassword();
    void resetPassword();

private:
    void requireBackend();

    std::optional<parse::ParseConfig> m_backend;
    QString m_email; // an account made for the sign-in tests
    const QString m_displayName = u"Shell Tester"_s;
};

void TestAuthViewModels::initTestCase()
{
    m_backend = testBackend();
    if (!m_backend) {
        return;
    }
    Session session(*m_backend);
    m_email = uniqueEmail(u"login"_s);
    QCOMPARE(QCoro::waitFor(signUpRefusal(&session.parse, m_email, goodPassword, m_displayName)), QString());
}

void TestAuthViewModels::requireBackend()
{
    if (!m_backend) {
        QSKIP("Needs the test backend that `make test` starts (KORVALEN_TEST_CLIENT_CONFIG is not set)");
    }
}

void TestAuthViewModels::passwordRules_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    const QString length = u"Password must be at least 8 characters"_s;
    const QString upper = u"Password must contain at least one uppercase letter"_s;
    const QString lower = u"Password must contain at least one lowercase letter"_s;
    const QString digit = u"Password must contain at least one digit"_s;

    QTest::newRow("exactly 8, all kinds") << u"Abcdefg1"_s << QString();
    QTest::newRow("7 characters, all kinds") << u"Abcdef1"_s << length;
    QTest::newRow("short, lacking everything else") << u"aaa"_s << length;
    QTest::newRow("empty") << QString() << length;
    QTest::newRow("no uppercase") << u"abcdefg12"_s << upper;
    QTest::newRow("no lowercase") << u"ABCDEFG12"_s << lower;
    QTest::newRow("no digit") << u"Abcdefghi"_s << digit;
    QTest::newRow("non-ASCII uppercase does not count") << u"Äbcdefgh1"_s << upper;
    QTest::newRow("non-ASCII lowercase does not count") << u"ABCDEFGä1"_s << lower;
    QTest::newRow("non-ASCII digit does not count") << u"Abcdefgh١"_s << digit;
    QTest::newRow("long with symbols") << u"Correct Horse Battery 9!"_s << QString();
}

void TestAuthViewModels::passwordRules()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    QCOMPARE(SignupViewModel::validatePassword(password).value_or(QString()), message);
}

void TestAuthViewModels::signupChecksBeforeSending_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");

    QTest::newRow("mismatch") << goodPassword << u"Sunrise43"_s << u"Passwords do not match"_s;
    QTest::newRow("mismatch before a rule") << u"short"_s << u"shorter"_s << u"Passwords do not match"_s;
    QTest::newRow("rule") << u"sunrise42"_s << u"sunrise42"_s
                          << u"Password must contain at least one uppercase letter"_s;
}

void TestAuthViewModels::signupChecksBeforeSending()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);

    // Nothing may be sent: the backend here does not exist, and busy never turns on.
    Session session(unreachableBackend());
    SignupViewModel viewModel(session.signup());
    QSignalSpy busy(&viewModel, &SignupViewModel::busyChanged);
    viewModel.setDisplayName(u"Ada"_s);
    viewModel.setEmail(u"ada@example.com"_s);
    viewModel.setPassword(password);
    viewModel.setConfirmPassword(confirmation);
    viewModel.signup();

    QCOMPARE(viewModel.message(), message);
    QCOMPARE(busy.count(), 0);
    QCOMPARE(session.log, QStringList());
    // The typed fields stay as they were.
    QCOMPARE(viewModel.password(), password);
    QCOMPARE(viewModel.confirmPassword(), confirmation);
}

void TestAuthViewModels::settersCompareBeforeEmitting()
{
    Session session(unreachableBackend());
    SignupViewModel signup(session.signup());
    QSignalSpy email(&signup, &SignupViewModel::emailChanged);
    QSignalSpy canSignup(&signup, &SignupViewModel::canSignupChanged);
    signup.setEmail(u" Ada@Example.com "_s);
    signup.setEmail(u" Ada@Example.com "_s);
    QCOMPARE(email.count(), 1);
    QCOMPARE(signup.email(), u" Ada@Example.com "_s); // stored as typed
    signup.setDisplayName(u"Ada"_s);
    signup.setPassword(u"x"_s);
    QCOMPARE(canSignup.count(), 0);
    signup.setConfirmPassword(u"y"_s);
    QCOMPARE(canSignup.count(), 1);
    QVERIFY(signup.canSignup());
    signup.setConfirmPassword(u"yy"_s);
    QCOMPARE(canSignup.count(), 1);

    LoginViewModel login(session.login());
    QSignalSpy password(&login, &LoginViewModel::passwordChanged);
    login.setPassword(u"p"_s);
    login.setPassword(u"p"_s);
    QCOMPARE(password.count(), 1);
}

void TestAuthViewModels::canLoginFollowsBothBoxes_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("canLogin");

    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("email only") << u"ada@example.com"_s << QString() << false;
    QTest::newRow("password only") << QString() << goodPassword << false;
    QTest::newRow("both") << u"ada@example.com"_s << goodPassword << true;
}

void TestAuthViewModels::canLoginFollowsBothBoxes()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, canLogin);

    Session session(unreachableBackend());
    LoginViewModel viewModel(session.login());
    QSignalSpy busy(&viewModel, &LoginViewModel::busyChanged);
    viewModel.setEmail(email);
    viewModel.setPassword(password);
    QCOMPARE(viewModel.canLogin(), canLogin);
    if (!canLogin) {
        viewModel.login();
        QCOMPARE(busy.count(), 0);
        QCOMPARE(viewModel.message(), QString());
    }
}

void TestAuthViewModels::resetWithoutEmailSendsNothing_data()
{
    QTest::addColumn<QString>("email");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u"   "_s;
}

void TestAuthViewModels::resetWithoutEmailSendsNothing()
{
    QFETCH(QString, email);
    Session session(unreachableBackend());
    LoginViewModel viewModel(session.login());
    QSignalSpy busy(&viewModel, &LoginViewModel::busyChanged);
    viewModel.setEmail(email);
    viewModel.resetPassword();
    QCOMPARE(viewModel.message(), u"Please enter your email address"_s);
    QCOMPARE(busy.count(), 0);
}

void TestAuthViewModels::unreachableBackendRefusesSignIn()
{
    Session session(unreachableBackend());
    LoginViewModel viewModel(session.login());
    viewModel.setEmail(u"ada@example.com"_s);
    viewModel.setPassword(goodPassword);
    QVERIFY(runToIdle(viewModel, [&] { viewModel.login(); }));
    QCOMPARE(viewModel.message(), u"Invalid email or password"_s);
    QCOMPARE(session.log, QStringList());
}

void TestAuthViewModels::signupCreatesAccountWithoutSigningIn()
{
    requireBackend();
    Session session(*m_backend);
    SignupViewModel viewModel(session.signup());
    viewModel.setDisplayName(u"New Person"_s);
    viewModel.setEmail(uniqueEmail(u"signup"_s));
    viewModel.setPassword(goodPassword);
    viewModel.setConfirmPassword(goodPassword);

    QVERIFY(runToIdle(viewModel, [&] { viewModel.signup(); }));
    QCOMPARE(viewModel.message(), QString());
    QCOMPARE(session.log,
        (QStringList{u"track User Signed Up"_s,
            u"dialog Account Created | A verification link has been sent to your email. Please verify "
            "your account, then log in. | Ok"_s,
            u"replace /login-view"_s}));
    QVERIFY(session.parse.currentUser().isNull());
    QCOMPARE(session.storage.userId(), std::nullopt);
}

void TestAuthViewModels::signupRefusalShowsBackendMessage()
{
    requireBackend();
    Session session(*m_backend);
    SignupViewModel viewModel(session.signup());
    viewModel.setDisplayName(u"Again"_s);
    viewModel.setEmail(m_email.toUpper()); // taken, whatever the case
    viewModel.setPassword(goodPassword);
    viewModel.setConfirmPassword(goodPassword);

    QVERIFY(runToIdle(viewModel, [&] { viewModel.signup(); }));
    QCOMPARE(viewModel.message(), u"An account with this email address already exists."_s);
    QCOMPARE(session.log, QStringList());
    QCOMPARE(viewModel.email(), m_email.toUpper());
}

void TestAuthViewModels::loginIdentifiesTracksSubscribesAndGoesHome()
{
    requireBackend();
    Session session(*m_backend);
    LoginViewModel viewModel(session.login());
    // The server keeps addresses trimmed and in lower case; the box may hold neither.
    viewModel.setEmail(u"  %1 "_s.arg(m_email.toUpper()));
    viewModel.setPassword(goodPassword);

    QVERIFY(runToIdle(viewModel, [&] { viewModel.login(); }));
    QCOMPARE(viewModel.message(), QString());
    const parse::ParseObject user = session.parse.currentUser();
    QVERIFY(!user.isNull());
    QCOMPARE(session.log,
        (QStringList{u"identify %1 %2 %3"_s.arg(user.objectId(), m_email, m_displayName), u"identified"_s,
            u"track User Logged In"_s, u"subscribe"_s, u"replace /home-view"_s}));
    QCOMPARE(session.storage.userId(), std::optional(user.objectId()));
}

void TestAuthViewModels::loginWithWrongPassword()
{
    requireBackend();
    Session session(*m_backend);
    LoginViewModel viewModel(session.login());
    viewModel.setEmail(m_email);
    viewModel.setPassword(goodPassword + u"x"_s);

    QVERIFY(runToIdle(viewModel, [&] { viewModel.login(); }));
    QCOMPARE(viewModel.message(), u"Invalid email or password"_s);
    QCOMPARE(session.log, QStringList());
    QVERIFY(session.parse.currentUser().isNull());
    QCOMPARE(viewModel.password(), goodPassword + u"x"_s);
}

void TestAuthViewModels::resetPassword()
{
    requireBackend();
    Session session(*m_backend);
    LoginViewModel viewModel(session.login());
    viewModel.setEmail(m_email);

    QVERIFY(runToIdle(viewModel, [&] { viewModel.resetPassword(); }));
    QCOMPARE(viewModel.message(), u"Password reset email sent"_s);
    QCOMPARE(session.log, QStringList());
}

QTEST_GUILESS_MAIN(TestAuthViewModels)
#include "tst_auth_viewmodels.moc"
