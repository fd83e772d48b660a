// The LiveQuery client across a restart of the real backend. It stops the backend every other
// test uses, so CTest runs it alone (RUN_SERIAL).

#include "live_query_support.h"

#include <QProcess>
#include <QSignalSpy>

using namespace korvalen::parse;
using namespace korvalen::parse::test;

class tst_LiveQueryRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(m_backend);
        QVERIFY2(!m_backend->controlScript.isEmpty(), "KORVALEN_TEST_BACKEND_CTL is not set");
        m_client.configure(m_backend->config);
        AWAIT_OK(user, signUpAndLogIn(&m_client, uniqueEmail(u"restart"_s)));
    }

    void cleanupTestCase()
    {
        // Whatever happened above, the backend is left running for the tests after this one.
        if (m_backend && !m_backend->controlScript.isEmpty()) {
            QVERIFY(control(u"start"_s));
        }
    }

    void reconnectsAndResubscribes()
    {
        AWAIT_OK(review, createReview(&m_client, uniqueText(u"restart"_s)));
        const auto live = liveClientOf(m_backend->config, &m_client);
        QSignalSpy connected(live.get(), &LiveQueryClient::connected);
        QSignalSpy disconnected(live.get(), &LiveQueryClient::disconnected);
        QSignalSpy reconnected(live.get(), &LiveQueryClient::reconnected);
        ParseQuery ofReview(u"ReviewCommit"_s);
        ofReview.equalTo(u"review"_s, review);
        AWAIT_OK(subscription, live->subscribe(ofReview));
        const EventLog log(subscription);
        AWAIT_OK(before, createCommit(&m_client, review, u"before"_s));
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 1, kEventTimeoutMs);

        QVERIFY(control(u"stop"_s));
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, kEventTimeoutMs);
        QVERIFY(!live->isConnected());
        QCOMPARE(reconnected.count(), 0);

        QVERIFY(control(u"start"_s));
        // Attempts are at most 10 s apart once the server is back.
        QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 60000);
        QVERIFY(live->isConnected());
        QCOMPARE(connected.count(), 2);
        QVERIFY(!subscription.isNull()); // the owner's object carries on

        AWAIT_OK(after, createCommit(&m_client, review, u"after"_s));
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, kEventTimeoutMs);
        QCOMPARE(log.summaries(u"hash"_s), QStringList({u"create before"_s, u"create after"_s}));
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(reconnected.count(), 1);
    }

private:
    // Runs the backend control script (stop / start) and waits for it.
    bool control(const QString &command)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(m_backend->controlScript, {command});
        if (!finished.wait(180000)) {
            qWarning() << "backend" << command << "did not finish";
            process.kill();
            process.waitForFinished();
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    std::optional<Backend> m_backend;
    MemorySessionStore m_store;
    ParseClient m_client{&m_store};
};

QTEST_GUILESS_MAIN(tst_LiveQueryRestart)
#include "tst_live_query_restart.moc"
