#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "core/services/sidebar_service.h"
#include "core/services/storage_service.h"
#include "core/services/theme_service.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

namespace {

// A storage whose writes wait for release() when held, and which records them in `events`.
class HeldStorage
    : public QObject
    , public StorageService
{
    Q_OBJECT

public:
    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }

    QCoro::Task<bool> saveString(QString key, QString value) override
    {
        if (held) {
            co_await qCoro(this, &HeldStorage::released);
        }
        values[key] = value;
        events << u"stored %1=%2"_s.arg(key, value);
        co_return true;
    }

    QCoro::Task<bool> remove(QString key) override
    {
        values.erase(key);
        co_return true;
    }

    void release() { Q_EMIT released(); }

    std::map<QString, QString> values;
    QStringList events;
    bool held = false;

Q_SIGNALS:
    void released();
};

} // namespace

class TestSettingsServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secureStorageRoundTrip();
    void secureStorageUserId();

    void themeFromStore_data();
    void themeFromStore();
    void sidebarFromStore_data();
    void sidebarFromStore();
    void themeChangeNotifiesAfterWrite();
    void sidebarToggleNotifiesAfterWrite();
    void sameThemeWritesNothing();
};

void TestSettingsServices::secureStorageRoundTrip()
{
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    QCOMPARE(QCoro::waitFor(storage.getString(u"k"_s)), std::nullopt);
    QVERIFY(QCoro::waitFor(storage.saveString(u"k"_s, u"v"_s)));
    QCOMPARE(QCoro::waitFor(storage.getString(u"k"_s)), std::optional(u"v"_s));
    QVERIFY(QCoro::waitFor(storage.remove(u"k"_s)));
    QCOMPARE(QCoro::waitFor(storage.getString(u"k"_s)), std::nullopt);
}

void TestSettingsServices::secureStorageUserId()
{
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    QSignalSpy changed(&storage, &SecureStorageService::userIdChanged);
    storage.setUserId(u"u1"_s);
    storage.setUserId(u"u1"_s);
    QCOMPARE(changed.count(), 1);
    storage.setUserId(std::nullopt);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(storage.userId(), std::nullopt);
}

void TestSettingsServices::themeFromStore_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("dark");

    QTest::newRow("first launch") << std::optional<QString>() << false;
    QTest::newRow("dark") << std::optional(u"dark"_s) << true;
    QTest::newRow("light") << std::optional(u"light"_s) << false;
    QTest::newRow("other case") << std::optional(u"Dark"_s) << false;
    QTest::newRow("padded") << std::optional(u" dark"_s) << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
    QTest::newRow("boolean") << std::optional(u"true"_s) << false;
}

void TestSettingsServices::themeFromStore()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, dark);

    HeldStorage storage;
    if (stored) {
        storage.values[u"app_theme_mode"_s] = *stored;
    }
    ThemeService theme(&storage);
    QCOMPARE(theme.isDarkMode(), false);
    QSignalSpy changed(&theme, &ThemeService::isDarkModeChanged);
    QCoro::waitFor(theme.initialize());
    QCOMPARE(theme.isDarkMode(), dark);
    QCOMPARE(changed.count(), 1);
}

void TestSettingsServices::sidebarFromStore_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("collapsed");

    QTest::newRow("first launch") << std::optional<QString>() << false;
    QTest::newRow("true") << std::optional(u"true"_s) << true;
    QTest::newRow("false") << std::optional(u"false"_s) << false;
    QTest::newRow("other case") << std::optional(u"TRUE"_s) << false;
    QTest::newRow("number") << std::optional(u"1"_s) << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
}

void TestSettingsServices::sidebarFromStore()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, collapsed);

    HeldStorage storage;
    if (stored) {
        storage.values[u"sidebar_collapsed"_s] = *stored;
    }
    SidebarService sidebar(&storage);
    QCOMPARE(sidebar.isCollapsed(), false);
    QCoro::waitFor(sidebar.initialize());
    QCOMPARE(sidebar.isCollapsed(), collapsed);
}

void TestSettingsServices::themeChangeNotifiesAfterWrite()
{
    HeldStorage storage;
    storage.held = true;
    ThemeService theme(&storage);
    connect(&theme, &ThemeService::isDarkModeChanged, this,
        [&] { storage.events << u"notified dark=%1"_s.arg(theme.isDarkMode()); });

    auto change = theme.setDarkMode(true);
    QCOMPARE(theme.isDarkMode(), true); // in memory at once
    QCOMPARE(storage.events, QStringList());

    storage.release();
    QCoro::waitFor(std::move(change));
    QCOMPARE(storage.events, (QStringList{u"stored app_theme_mode=dark"_s, u"notified dark=1"_s}));

    storage.held = false;
    QCoro::waitFor(theme.setDarkMode(false));
    QCOMPARE(storage.events.mid(2), (QStringList{u"stored app_theme_mode=light"_s, u"notified dark=0"_s}));
}

void TestSettingsServices::sidebarToggleNotifiesAfterWrite()
{
    HeldStorage storage;
    storage.held = true;
    SidebarService sidebar(&storage);
    connect(&sidebar, &SidebarService::isCollapsedChanged, this,
        [&] { storage.events << u"notified collapsed=%1"_s.arg(sidebar.isCollapsed()); });

    auto toggle = sidebar.toggleCollapsed();
    QCOMPARE(sidebar.isCollapsed(), true);
    QCOMPARE(storage.events, QStringList());

    storage.release();
    QCoro::waitFor(std::move(toggle));
    QCOMPARE(storage.events, (QStringList{u"stored sidebar_collapsed=true"_s, u"notified collapsed=1"_s}));

    storage.held = false;
    QCoro::waitFor(sidebar.toggleCollapsed());
    QCOMPARE(storage.values.at(u"sidebar_collapsed"_s), u"false"_s);
    QCOMPARE(sidebar.isCollapsed(), false);
}

void TestSettingsServices::sameThemeWritesNothing()
{
    HeldStorage storage;
    ThemeService theme(&storage);
    QSignalSpy changed(&theme, &ThemeService::isDarkModeChanged);
    QCoro::waitFor(theme.setDarkMode(false));
    QCOMPARE(storage.events, QStringList());
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TestSettingsServices)
#include "tst_settings_services.moc"
