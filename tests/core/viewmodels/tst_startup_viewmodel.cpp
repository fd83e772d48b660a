#include "recording_services.h"

#include "core/parse/parse_client.h"
#include "core/parse/session_store.h"
#include "core/services/parse_service.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/startup_viewmodel.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;

namespace {

// A stored session, read through a gate so that a test can make the store fall silent.
class GatedSessionStore : public parse::SessionStore
{
public:
    QCoro::Task<std::optional<QJsonObject>> load() override
    {
        co_await gate.pass();
        co_return user;
    }
    QCoro::Task<bool> save(QJsonObject saved) override
    {
        user = std::move(saved);
        co_return true;
    }
    QCoro::Task<bool> clear() override
    {
        user.reset();
        co_return true;
    }

    std::optional<QJsonObject> user;
    Gate gate;
};

// The start-up screen over the real ParseService, which never reaches the network here.
struct Harness
{
    Harness()
        : storage(std::make_unique<MemorySecretStore>())
        , client(&sessions)
        , parse(&storage, &client,
              {QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:9/"_s)})
        , navigation(&log)
        , analytics(&log)
        , notifications(&log)
        , viewModel({&navigation, &parse, &notifications, &analytics})
    {
    }

    ~Harness()
    {
        // Let anything still waiting finish, so no coroutine outlives the test: QCoro resumes
        // a signal's awaiter through a queued call.
        sessions.gate.open();
        analytics.identifyGate.open();
        QCoreApplication::sendPostedEvents();
    }

    QStringList log;
    SecureStorageService storage;
    GatedSessionStore sessions;
    parse::ParseClient client;
    ParseService parse;
    RecordingNavigation navigation;
    RecordingAnalytics analytics;
    RecordingNotifications notifications;
    StartupViewModel viewModel;
};

QJsonObject storedUser(bool withDisplayName)
{
    QJsonObject user{{u"objectId"_s, u"u1"_s}, {u"username"_s, u"ada@example.com"_s},
        {u"email"_s, u"ada@example.com"_s}, {u"sessionToken"_s, u"r:token"_s}};
    if (withDisplayName) {
        user[u"displayName"_s] = u"Ada"_s;
    }
    return user;
}

} // namespace

class TestStartupViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutSessionGoesToSignIn();
    void withSessionGoesHome_data();
    void withSessionGoesHome();
    void silentAnalyticsDoNotKeepTheUserOut();
    void silentSessionStoreFailsThenRetries();
};

void TestStartupViewModel::withoutSessionGoesToSignIn()
{
    Harness h;
    QSignalSpy busy(&h.viewModel, &StartupViewModel::busyChanged);
    h.navigation.clock.start();
    h.viewModel.runStartupLogic();
    QVERIFY(h.viewModel.busy());

    QTRY_COMPARE(h.log, QStringList{u"replace /login-view"_s});
    QVERIFY2(h.navigation.elapsedAtNavigation >= 500, qPrintable(QString::number(h.navigation.elapsedAtNavigation)));
    QCOMPARE(h.viewModel.busy(), false);
    QCOMPARE(h.viewModel.error(), QString());
    QCOMPARE(busy.count(), 2);
    QVERIFY(h.parse.currentUser().isNull());
}

void TestStartupViewModel::withSessionGoesHome_data()
{
    QTest::addColumn<bool>("withDisplayName");
    QTest::addColumn<QString>("identify");

    QTest::newRow("display name") << true << u"identify u1 ada@example.com Ada"_s;
    QTest::newRow("no display name") << false << u"identify u1 ada@example.com <none>"_s;
}

void TestStartupViewModel::withSessionGoesHome()
{
    QFETCH(bool, withDisplayName);
    QFETCH(QString, identify);

    Harness h;
    h.sessions.user = storedUser(withDisplayName);
    h.analytics.identifyGate.close();
    h.viewModel.runStartupLogic();

    // Nothing is tracked while the identification is still under way.
    QTRY_COMPARE(h.log, QStringList{identify});
    QCOMPARE(h.storage.userId(), std::optional(u"u1"_s));

    h.analytics.identifyGate.open();
    QTRY_COMPARE(h.log,
        (QStringList{identify, u"identified"_s, u"track App Opened"_s, u"subscribe"_s, u"replace /home-view"_s}));
    QCOMPARE(h.analytics.lastProperties, h.analytics.displayProperties());
    QCOMPARE(h.viewModel.busy(), false);
}

void TestStartupViewModel::silentAnalyticsDoNotKeepTheUserOut()
{
    Harness h;
    h.sessions.user = storedUser(true);
    h.analytics.identifyGate.close();
    h.viewModel.setStepTimeLimit(std::chrono::milliseconds(200));
    QTest::ignoreMessage(QtWarningMsg, "Start-up: analytics identification did not finish in time");
    h.viewModel.runStartupLogic();

    QTRY_COMPARE(h.log,
        (QStringList{
            u"identify u1 ada@example.com Ada"_s, u"track App Opened"_s, u"subscribe"_s, u"replace /home-view"_s}));
    QCOMPARE(h.viewModel.error(), QString());
}

void TestStartupViewModel::silentSessionStoreFailsThenRetries()
{
    Harness h;
    h.sessions.gate.close();
    h.viewModel.setStepTimeLimit(std::chrono::milliseconds(200));
    QTest::ignoreMessage(QtWarningMsg, "Start-up: restoring the stored session did not finish in time");
    h.viewModel.runStartupLogic();

    QTRY_COMPARE(h.viewModel.error(), u"Reading your saved sign-in took too long."_s);
    QCOMPARE(h.viewModel.busy(), false);
    QCOMPARE(h.log, QStringList());

    // The store answers again; "Retry" runs the whole start-up once more.
    h.sessions.gate.open();
    h.viewModel.runStartupLogic();
    QCOMPARE(h.viewModel.error(), QString());
    QVERIFY(h.viewModel.busy());
    QTRY_COMPARE(h.log, QStringList{u"replace /login-view"_s});
    QCOMPARE(h.viewModel.busy(), false);
}

QTEST_GUILESS_MAIN(TestStartupViewModel)
#include "tst_startup_viewmodel.moc"
