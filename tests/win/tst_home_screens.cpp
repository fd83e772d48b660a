// The home page's bell and account page as a signed-in user sees them, against the backend
// `make test` starts. Each state is also saved as a screenshot (KORVALEN_SCREENSHOT_DIR, else
// "screenshots" in the working folder) so a person can look at what the user sees.

#include "core/services/notifications/notification_service.h"
#include "core/services/parse_service.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "tests/core/parse/backend_support.h"
#include "win/app/setup_locator.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::parse::test;

namespace {

parse::ParseObject notification(int i, bool read, const QDateTime &created)
{
    parse::ParseObject object(KorvalenNotification::className);
    object.applyServerData(QJsonObject{{u"objectId"_s, u"n%1"_s.arg(i)},
                                       {u"message"_s, u"Ada started the review \"Parser speed-up #%1\""_s.arg(i)},
                                       {u"isRead"_s, read},
                                       {u"createdAt"_s, created.toString(Qt::ISODateWithMs)}},
                           {});
    return object;
}

} // namespace

class TestHomeScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QDir m_shots;

    template<typename T = QQuickItem>
    T *item(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }

    void shoot(const QString &name)
    {
        QVERIFY(m_window->grabWindow().save(m_shots.filePath(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        const QString dir = qEnvironmentVariable("KORVALEN_SCREENSHOT_DIR", u"screenshots"_s);
        QVERIFY(QDir().mkpath(dir));
        m_shots = QDir(dir);

        QQuickStyle::setStyle(u"Universal"_s);
        setupLocator(locator, {.secretStore = [] { return std::make_unique<MemorySecretStore>(); },
                               .parseConfig = backend->config});
        auto *parse = locator.get<ParseService>();
        QCoro::waitFor(parse->initialize());
        const QString email = uniqueEmail(u"screens"_s);
        const auto signedUp = awaitTask(parse->signUp(email, kPassword, u"Ada Lovelace"_s));
        QVERIFY(signedUp && signedUp->ok());
        QVERIFY(awaitTask(parse->login(email, kPassword)).value_or(false));

        // Tokens this week: one run of an agent on a review of the user's.
        const auto registration = *awaitTask(parse->addRepository(
            QString(), u"Parser"_s, u"https://github.com/acme/%1"_s.arg(uniqueText(u"shots"_s))));
        const auto agents = *awaitTask(parse->getAgents());
        QVERIFY(!agents.isEmpty());
        const auto review = *awaitTask(parse->createReview({agents.first()}, {}, ParseRepository(registration->repository()),
                                                           {}, u"Parser speed-up"_s));
        QVERIFY(review);
        const auto runs = *awaitTask(parse->getReviewAgents(*review));
        QVERIFY(!runs.isEmpty());
        QVERIFY(*awaitTask(parse->recordTokenUsage(1000, 500, u"claude-opus-4"_s, u"anthropic"_s, runs.first())));

        auto *storage = locator.get<SecureStorageService>();
        Account github;
        github.username = u"octocat"_s;
        Account gitlab;
        gitlab.platform = Platform::gitlab;
        gitlab.username = u"ada.l"_s;
        QVERIFY(QCoro::waitFor(storage->saveAccounts({github, gitlab})));

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_engine->load(QUrl(u"qrc:/qt/qml/Korvalen/QuorvexApp.qml"_s));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        m_window->resize(1000, 720);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The stored session takes the start-up screen to the home page.
        QTRY_VERIFY_WITH_TIMEOUT(item(u"homeView"_s), 20000);
        QTRY_VERIFY(!item(u"router"_s)->property("busy").toBool()); // the page transition is over
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        locator.reset();
    }

    void bellWithBadgeAndFlyout()
    {
        auto *notifications = locator.get<NotificationService>();
        QTRY_VERIFY_WITH_TIMEOUT(notifications->isSubscribed(), 20000);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Oldest first, as they would arrive: 103 unread, then the newest few read.
        for (int i = 0; i < 106; ++i) {
            notifications->onCreated(notification(i, i >= 103 && i != 105, now.addSecs(-60L * (120 - i))));
        }
        QCOMPARE(item(u"notificationBadgeText"_s)->property("text").toString(), u"99+"_s);
        shoot(u"bell-badge.png"_s);

        QQuickItem *bell = item(u"notificationBell"_s);
        QMetaObject::invokeMethod(bell, "clicked");
        QTRY_VERIFY(item<QObject>(u"notificationFlyout"_s)->property("opened").toBool());
        QCOMPARE(item(u"notificationList"_s)->property("count").toInt(), 20);
        QVERIFY(item(u"markAllReadLink"_s)->isVisible());
        shoot(u"bell-flyout.png"_s);
        QMetaObject::invokeMethod(item<QObject>(u"notificationFlyout"_s), "close");
    }

    void accountPageWithUsage()
    {
        auto *accounts = item<QObject>(u"accountsButton"_s);
        accounts->setProperty("checked", true);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"accountView"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"weeklyUsageLabel"_s) && item(u"weeklyUsageLabel"_s)->isVisible(), 20000);
        QCOMPARE(item(u"weeklyUsageLabel"_s)->property("text").toString(), u"3K"_s); // opus counts twice
        QCOMPARE(item(u"displayNameLabel"_s)->property("text").toString(), u"Ada Lovelace"_s);
        QCOMPARE(item(u"accountList"_s)->property("count").toInt(), 2);
        QTest::qWait(200); // let the avatars' placeholders settle before the picture
        shoot(u"account-screen.png"_s);
    }
};

QTEST_MAIN(TestHomeScreens)
#include "tst_home_screens.moc"
