// Notifications across a restart of the real backend. It stops the backend every other test
// uses, so CTest runs it alone (RUN_SERIAL).

#include "core/parse/live_query_client.h"
#include "core/services/notifications/desktop_notifier.h"
#include "core/services/notifications/notification_service.h"
#include "tests/core/services/backend_person.h"

#include <QProcess>
#include <QTest>

using namespace korvalen;
using namespace korvalen::parse::test;
using namespace korvalen::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class SilentNotifier : public DesktopNotifier
{
public:
    QCoro::Task<> initialize() override { co_return; }
    void showNotification(const QString &, const QString &) override { }
};

bool control(const Backend &backend, const QString &command)
{
    QProcess process;
    process.start(backend.controlScript, {command});
    return process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestNotificationRestart : public QObject
{
    Q_OBJECT

    std::optional<Backend> m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        m_backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(m_backend);
        QVERIFY2(!m_backend->controlScript.isEmpty(), "KORVALEN_TEST_BACKEND_CTL is not set");
    }

    void cleanupTestCase()
    {
        // Whatever happened above, the backend is left running for the tests after this one.
        if (m_backend && !m_backend->controlScript.isEmpty()) {
            QVERIFY(control(*m_backend, u"start"_s));
        }
    }

    void whatWasMissedWhileDisconnectedIsLoaded()
    {
        Person ada(m_backend->config, u"ada"_s);
        Person bob(m_backend->config, u"bob"_s);
        QVERIFY(ada.signedIn && bob.signedIn);
        const auto registration = must(awaitTask(
            ada.service.addRepository(QString(), u"R"_s, u"https://github.com/acme/%1"_s.arg(uniqueText(u"rs"_s)))));
        const auto review = must(awaitTask(ada.service.createReview(
            {}, {}, ParseRepository(registration->repository()), {{bob.user(), ReviewUserRole::reviewer}}, u"R"_s)));
        QVERIFY(review);

        SilentNotifier notifier;
        AppLifecycle lifecycle;
        AppLifecycle adasLifecycle;
        NotificationService bobs(&bob.service, &notifier, &lifecycle);
        NotificationService adas(&ada.service, &notifier, &adasLifecycle);
        QCoro::waitFor(bobs.subscribe());
        QVERIFY(bobs.isSubscribed());

        QVERIFY(control(*m_backend, u"stop"_s));
        QVERIFY(control(*m_backend, u"start"_s));
        // Bob's live connection is still waiting to retry (its back-off has grown during the
        // outage), so this one is saved while nobody listens for him.
        const auto missed = must(awaitTask(adas.createNotification(u"during the outage"_s, review->object(),
                                                                   bob.user(), NotificationType::reviewStarted)));
        QVERIFY(missed);

        QTRY_COMPARE_WITH_TIMEOUT(bobs.notifications().size(), 1, 60000);
        QCOMPARE(bobs.notifications().first().objectId(), missed->objectId());
        QCOMPARE(bobs.notifications().first().message(), u"during the outage"_s);
    }
};

QTEST_GUILESS_MAIN(TestNotificationRestart)
#include "tst_notification_restart.moc"
