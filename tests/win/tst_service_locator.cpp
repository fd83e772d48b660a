#include "core/services/analytics/analytics_service.h"
#include "core/services/auth/bitbucket_auth_service.h"
#include "core/services/auth/git_auth_service.h"
#include "core/services/auth/github_auth_service.h"
#include "core/services/auth/gitlab_auth_service.h"
#include "core/services/dialog_service.h"
#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/services/platforms/cloud_vendor_api_service.h"
#include "core/services/platforms/git_api_service.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "core/services/sidebar_service.h"
#include "core/services/storage_service.h"
#include "core/services/theme_service.h"
#include "core/services/usage_analytics.h"
#include "win/app/quick_navigation_service.h"
#include "win/app/setup_locator.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

namespace {

// Services that write their making and their end to a shared log.
struct Logged
{
    Logged(QStringList *log, QString name)
        : log(log)
        , name(std::move(name))
    {
        *log << u"make "_s + this->name;
    }
    virtual ~Logged() { *log << u"end "_s + name; }
    Q_DISABLE_COPY_MOVE(Logged)
    QStringList *log;
    QString name;
};
struct Store : Logged
{
    using Logged::Logged;
};
struct Session : Logged
{
    Session(QStringList *log, Store *store)
        : Logged(log, u"session"_s)
        , store(store)
    {
    }
    Store *store;
};
struct Contract
{
    virtual ~Contract() = default;
};
struct Implementation
    : Contract
    , Logged
{
    using Logged::Logged;
};

LocatorOptions inMemory()
{
    return {.secretStore = [] { return std::make_unique<MemorySecretStore>(); },
        .parseConfig = {QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:9/"_s)}};
}

} // namespace

class TestServiceLocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lazySingletons();
    void aliasAnswersTheSameObject();
    void endsNewestFirst();
    void registrationMakesNothing();
    void storageIsSecureStorage();
    void lookupMakesOnlyWhatIsNeeded();
    void servicesShareOneStore();
    void analyticsIsUsageAnalytics();
    void platformServices();
    void gitAuthHasServicesOfItsOwn();
};

void TestServiceLocator::lazySingletons()
{
    QStringList log;
    ServiceLocator locator;
    int made = 0;
    locator.registerLazySingleton<Store>([&](ServiceLocator &) {
        ++made;
        return std::make_unique<Store>(&log, u"store"_s);
    });
    locator.registerLazySingleton<Session>(
        [&](ServiceLocator &services) { return std::make_unique<Session>(&log, services.get<Store>()); });
    QCOMPARE(made, 0);
    QVERIFY(!locator.isCreated<Store>());

    // The factory's own lookup makes its dependency first.
    Session *session = locator.get<Session>();
    QCOMPARE(log, (QStringList{u"make store"_s, u"make session"_s}));
    QCOMPARE(session->store, locator.get<Store>());
    QCOMPARE(locator.get<Session>(), session);
    QCOMPARE(made, 1);
}

void TestServiceLocator::aliasAnswersTheSameObject()
{
    QStringList log;
    ServiceLocator locator;
    locator.registerLazySingleton<Implementation>(
        [&](ServiceLocator &) { return std::make_unique<Implementation>(&log, u"implementation"_s); });
    locator.registerAlias<Contract, Implementation>();

    Contract *contract = locator.get<Contract>();
    QCOMPARE(contract, static_cast<Contract *>(locator.get<Implementation>()));
    QCOMPARE(log, QStringList{u"make implementation"_s});
    locator.reset();
    // One object under two names ends once.
    QCOMPARE(log, (QStringList{u"make implementation"_s, u"end implementation"_s}));
}

void TestServiceLocator::endsNewestFirst()
{
    QStringList log;
    {
        ServiceLocator locator;
        locator.registerLazySingleton<Store>(
            [&](ServiceLocator &) { return std::make_unique<Store>(&log, u"store"_s); });
        locator.registerLazySingleton<Session>(
            [&](ServiceLocator &services) { return std::make_unique<Session>(&log, services.get<Store>()); });
        locator.get<Session>();
        log.clear();
    }
    // A service ends before what it was made from.
    QCOMPARE(log, (QStringList{u"end session"_s, u"end store"_s}));
}

void TestServiceLocator::registrationMakesNothing()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    QVERIFY(!locator.isCreated<SecureStorageService>());
    QVERIFY(!locator.isCreated<StorageService>());
    QVERIFY(!locator.isCreated<ParseService>());
    QVERIFY(!locator.isCreated<NavigationService>());
    QVERIFY(!locator.isCreated<DialogService>());
    QVERIFY(!locator.isCreated<ThemeService>());
    QVERIFY(!locator.isCreated<SidebarService>());
    QVERIFY(!locator.isCreated<LiveNotifications>());
    QVERIFY(!locator.isCreated<UsageAnalytics>());
    QVERIFY(!locator.isCreated<GitAuthService>());
    QVERIFY(!locator.isCreated<BrowserAuthFlow>());
}

void TestServiceLocator::storageIsSecureStorage()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    StorageService *storage = locator.get<StorageService>();
    QVERIFY(storage);
    QCOMPARE(storage, static_cast<StorageService *>(locator.get<SecureStorageService>()));
    QCOMPARE(dynamic_cast<SecureStorageService *>(storage), locator.get<SecureStorageService>());
}

void TestServiceLocator::lookupMakesOnlyWhatIsNeeded()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    locator.get<ParseService>();
    QVERIFY(locator.isCreated<SecureStorageService>());
    QVERIFY(!locator.isCreated<StorageService>());
    QVERIFY(!locator.isCreated<ThemeService>());
    QVERIFY(!locator.isCreated<NavigationService>());
    QVERIFY(dynamic_cast<QuickNavigationService *>(locator.get<NavigationService>()));
}

void TestServiceLocator::servicesShareOneStore()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    auto *parse = locator.get<ParseService>();
    QCoro::waitFor(parse->initialize());

    // The theme is written through the one store that every service uses.
    QCoro::waitFor(locator.get<ThemeService>()->setDarkMode(true));
    QCOMPARE(QCoro::waitFor(locator.get<StorageService>()->getString(u"app_theme_mode"_s)), std::optional(u"dark"_s));

    // The backend session goes to that store too, not to a file.
    QVERIFY(!QCoro::waitFor(parse->userLoggedIn()));
    const QString stored = u"{\"objectId\":\"u1\",\"sessionToken\":\"r:t\",\"username\":\"a@b.c\"}"_s;
    QVERIFY(QCoro::waitFor(locator.get<SecureStorageService>()->saveString(u"parse_session_user"_s, stored)));
    QVERIFY(QCoro::waitFor(parse->userLoggedIn()));
    QCOMPARE(parse->currentUser().objectId(), u"u1"_s);
    QCOMPARE(locator.get<SecureStorageService>()->userId(), std::optional(u"u1"_s));
}

void TestServiceLocator::analyticsIsUsageAnalytics()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    UsageAnalytics *analytics = locator.get<UsageAnalytics>();
    QVERIFY(analytics);
    QCOMPARE(analytics, static_cast<UsageAnalytics *>(locator.get<AnalyticsService>()));
}

void TestServiceLocator::platformServices()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    QVERIFY(!locator.isCreated<GitApiService>());
    QVERIFY(locator.get<GitApiService>());
    // The prompt goes through the backend client the registry made.
    QVERIFY(dynamic_cast<CloudVendorApiService *>(locator.get<VendorApiService>()));
    QVERIFY(locator.isCreated<ParseService>());
}

void TestServiceLocator::gitAuthHasServicesOfItsOwn()
{
    ServiceLocator locator;
    setupLocator(locator, inMemory());
    QVERIFY(locator.get<GitAuthService>());
    QVERIFY(locator.isCreated<BrowserAuthFlow>());
    QVERIFY(!locator.isCreated<GithubAuthService>());
    QVERIFY(!locator.isCreated<GitlabAuthService>());
    QVERIFY(!locator.isCreated<BitbucketAuthService>());
}

QTEST_GUILESS_MAIN(TestServiceLocator)
#include "tst_service_locator.moc"
