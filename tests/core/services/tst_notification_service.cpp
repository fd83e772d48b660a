// Notifications between two signed-in people, live, against the backend `make test` starts.

#include "core/services/notifications/desktop_notifier.h"
#include "core/services/notifications/notification_service.h"
#include "core/viewmodels/notification_bell_model.h"
#include "tests/core/services/backend_person.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace korvalen;
using namespace korvalen::parse::test;
using namespace korvalen::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLiveTimeoutMs = 20000;

// Stands in for the operating system's notification service.
class RecordingNotifier : public DesktopNotifier
{
public:
    QCoro::Task<> initialize() override
    {
        ++initialized;
        co_return;
    }
    void showNotification(const QString &message, const QString &title) override { shown.append({message, title}); }

    int initialized = 0;
    QList<std::pair<QString, QString>> shown;
};

// A person with the notification service of their own program.
struct Recipient : Person
{
    Recipient(const parse::ParseConfig &config, const QString &tag)
        : Person(config, tag), notifications(&service, &notifier, &lifecycle)
    {
    }

    RecordingNotifier notifier;
    AppLifecycle lifecycle;
    NotificationService notifications;

    [[nodiscard]] QStringList messages() const
    {
        QStringList texts;
        for (const KorvalenNotification &n : notifications.notifications())
            texts.append(n.message());
        return texts;
    }
};

// A review that `owner` made with `others` as reviewers, so notifications may pass between them.
ParseReview sharedReview(Person &owner, QList<Person *> others)
{
    const auto registration = must(awaitTask(
        owner.service.addRepository(QString(), u"N"_s, u"https://github.com/acme/%1"_s.arg(uniqueText(u"nt"_s)))));
    ParseService::Reviewers people;
    for (Person *other : others)
        people.append({other->user(), ReviewUserRole::reviewer});
    auto review = must(awaitTask(
        owner.service.createReview({}, {}, ParseRepository(registration->repository()), people, u"Notify"_s)));
    if (!review)
        qFatal("the review was not created");
    return *review;
}

bool runControl(const Backend &backend, const QStringList &arguments)
{
    QProcess control;
    control.start(backend.controlScript, arguments);
    return control.waitForFinished(180000) && control.exitStatus() == QProcess::NormalExit && control.exitCode() == 0;
}

} // namespace

class TestNotificationService : public QObject
{
    Q_OBJECT

    std::optional<Backend> m_backend;

private Q_SLOTS:
    void initTestCase() { m_backend = testBackend(); }

    void liveNotificationsAndDesktopOnlyWhenNotInFront()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Person ada(m_backend->config, u"ada"_s);
        Recipient bob(m_backend->config, u"bob"_s);
        QVERIFY(ada.signedIn && bob.signedIn);
        const ParseReview review = sharedReview(ada, {&bob});
        RecordingNotifier adasNotifier;
        AppLifecycle adasLifecycle;
        NotificationService sender(&ada.service, &adasNotifier, &adasLifecycle);

        QCoro::waitFor(bob.notifications.subscribe());
        QVERIFY(bob.notifications.isSubscribed());
        QCOMPARE(bob.notifier.initialized, 1);
        NotificationBellModel bell(&bob.notifications);
        QCOMPARE(bell.badgeText(), QString());

        // In front: the list and the badge change, no desktop notification.
        QVERIFY(must(awaitTask(sender.createNotification(u"first"_s, review.object(), bob.user(),
                                                         NotificationType::reviewCreated))));
        QTRY_COMPARE_WITH_TIMEOUT(bob.messages(), QStringList{u"first"_s}, kLiveTimeoutMs);
        QCOMPARE(bell.badgeText(), u"1"_s);
        QVERIFY(bob.notifier.shown.isEmpty());

        // Minimised (or behind another window): one desktop notification titled "Korvalen".
        for (const auto state : {AppLifecycle::State::hidden, AppLifecycle::State::inactive}) {
            bob.lifecycle.setState(state);
            const QString text = u"while %1"_s.arg(int(state));
            QCoro::waitFor(sender.notifyUsers(text, review.object(), NotificationType::reviewStarted, {bob.user()}));
            QTRY_COMPARE_WITH_TIMEOUT(bob.messages().first(), text, kLiveTimeoutMs);
            QCOMPARE(bob.notifier.shown.last(), std::make_pair(text, u"Korvalen"_s));
        }
        QCOMPARE(bob.notifier.shown.size(), 2);
        QCOMPARE(bob.notifications.unreadCount(), 3);

        // The same object delivered again changes nothing and tells nobody.
        const KorvalenNotification newest = bob.notifications.notifications().first();
        QSignalSpy changed(&bob.notifications, &NotificationService::notificationsChanged);
        bob.notifications.onCreated(newest.object());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(bob.notifications.notifications().size(), 3);
        QCOMPARE(bob.notifier.shown.size(), 2);

        // Reading: the row, then the rest; the badge follows and another run sees it stored.
        bob.lifecycle.setState(AppLifecycle::State::resumed);
        QVERIFY(must(awaitTask(bob.notifications.markAsRead(newest))));
        QCOMPARE(bell.unreadCount(), 2);
        QCoro::waitFor(bob.notifications.markAllAsRead());
        QCOMPARE(bell.badgeText(), QString());
        QCoro::waitFor(bob.notifications.loadNotifications());
        QCOMPARE(bob.notifications.unreadCount(), 0);

        // Signing out: the badge goes and the list is empty.
        QCoro::waitFor(bob.notifications.unsubscribe());
        QVERIFY(!bob.notifications.isSubscribed());
        QCOMPARE(bell.count(), 0);
        QCOMPARE(bell.badgeText(), QString());
    }

    void nobodyIsToldOfTheirOwnAction()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Recipient ada(m_backend->config, u"self"_s);
        QVERIFY(ada.signedIn);
        const ParseReview review = sharedReview(ada, {});
        QVERIFY(!must(awaitTask(ada.notifications.createNotification(u"me"_s, review.object(), ada.user(),
                                                                     NotificationType::reviewCreated))));
        QCoro::waitFor(ada.notifications.loadNotifications());
        QVERIFY(ada.notifications.notifications().isEmpty());
    }

    void oldNotificationsAreCleanedUpAtSubscription()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        QVERIFY2(!m_backend->controlScript.isEmpty(), "KORVALEN_TEST_BACKEND_CTL is not set");
        Recipient ada(m_backend->config, u"sender"_s);
        Recipient bob(m_backend->config, u"aged"_s);
        QVERIFY(ada.signedIn && bob.signedIn);
        const ParseReview review = sharedReview(ada, {&bob});

        struct Aged
        {
            QString message;
            int ageDays;
            bool read;
            bool kept;
        };
        const QList<Aged> rows{
            {u"read, 8 days"_s, 8, true, false},
            {u"read, 6 days"_s, 6, true, true},
            {u"unread, 8 days"_s, 8, false, true},
            {u"unread, 31 days"_s, 31, false, false},
            {u"unread, today"_s, 0, false, true},
        };
        for (const Aged &row : rows) {
            const auto made = must(awaitTask(ada.notifications.createNotification(
                row.message, review.object(), bob.user(), NotificationType::annotationAdded)));
            QVERIFY(made);
            if (row.read) {
                QVERIFY(must(awaitTask(bob.notifications.markAsRead(*made))));
            }
            const QString backdate = uR"(UPDATE "Notification" SET "createdAt" = now() - interval '%1 days' )"
                                     uR"(WHERE "objectId" = '%2')"_s.arg(row.ageDays).arg(made->objectId());
            QVERIFY(runControl(*m_backend, {u"sql"_s, backdate}));
        }

        QCoro::waitFor(bob.notifications.subscribe());
        QStringList kept;
        for (const Aged &row : rows) {
            if (row.kept)
                kept.append(row.message);
        }
        // The list is newest first; the cleanup runs beside the subscription.
        QStringList expected{u"unread, today"_s, u"read, 6 days"_s, u"unread, 8 days"_s};
        QTRY_COMPARE_WITH_TIMEOUT(bob.messages(), expected, kLiveTimeoutMs);
        QCoro::waitFor(bob.notifications.loadNotifications());
        QCOMPARE(bob.messages(), expected);
        QCOMPARE(QSet<QString>(kept.cbegin(), kept.cend()), QSet<QString>(expected.cbegin(), expected.cend()));
    }

    void badgeCapsAndTheFlyoutShowsTwentyRows()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Recipient bob(m_backend->config, u"many"_s);
        QVERIFY(bob.signedIn);
        NotificationBellModel bell(&bob.notifications);
        // Live events need no round trip: feed the service as the subscription would.
        for (int i = 0; i < 100; ++i) {
            parse::ParseObject object(KorvalenNotification::className);
            object.applyServerData(QJsonObject{{u"objectId"_s, u"n%1"_s.arg(i)}, {u"message"_s, u"m%1"_s.arg(i)},
                                               {u"isRead"_s, false}},
                                   {});
            bob.notifications.onCreated(object);
            if (i == 98) {
                QCOMPARE(bell.badgeText(), u"99"_s);
            }
        }
        QCOMPARE(bell.badgeText(), u"99+"_s);
        QCOMPARE(bell.rowCount(), NotificationBellModel::maxRows);
        QCOMPARE(bell.data(bell.index(0), NotificationBellModel::MessageRole).toString(), u"m99"_s);
        QCOMPARE(bell.data(bell.index(0), NotificationBellModel::TimeAgoRole).toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_notification_service.moc"
