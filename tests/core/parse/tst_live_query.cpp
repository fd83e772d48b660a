// The LiveQuery client against the real backend: events, who receives them, the client's own ends.

#include "live_query_support.h"

#include <QSignalSpy>

using namespace korvalen::parse;
using namespace korvalen::parse::test;

namespace {

// Each account owns a session store and a client that uses it. store is declared first so it
// exists before client is built from its address.
struct Account
{
    MemorySessionStore store;
    ParseClient client{&store};
    QString email;
};

} // namespace

class tst_LiveQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A QSKIP here skips the whole test case when no backend is set. Otherwise two fresh accounts
    // with unique emails are signed up, so reruns against the same backend do not collide.
    void initTestCase()
    {
        m_backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(m_backend);
        for (Account *account : {&m_alice, &m_bob}) {
            account->client.configure(m_backend->config);
            account->email = uniqueEmail(account == &m_alice ? u"live-alice"_s : u"live-bob"_s);
            AWAIT_OK(user, signUpAndLogIn(&account->client, account->email));
        }
    }

    void eventsReachTheSubscriber()
    {
        AWAIT_OK(review, createReview(&m_alice.client, uniqueText(u"events"_s)));
        const auto live = liveClientOf(m_backend->config, &m_alice.client);

        ParseQuery ofReview(u"ReviewCommit"_s);
        ofReview.equalTo(u"review"_s, review);
        // h2 copies ofReview and adds a hash condition, so it matches a subset of the same
        // commits.
        ParseQuery h2 = ofReview;
        h2.equalTo(u"hash"_s, u"h2"_s);
        AWAIT_OK(all, live->subscribe(ofReview));
        AWAIT_OK(matching, live->subscribe(h2)); // the same connection
        QVERIFY(live->isConnected());
        const EventLog allLog(all);
        const EventLog h2Log(matching);

        AWAIT_OK(commit, createCommit(&m_alice.client, review, u"h1"_s));
        // Saving h2 and then h3 makes the commit enter the h2 query and then leave it.
        for (const QString &hash : {u"h2"_s, u"h3"_s}) {
            commit.set(u"hash"_s, hash);
            AWAIT_OK(saved, m_alice.client.save(commit));
        }
        AWAIT_OK(removed, m_alice.client.remove(commit));

        // One commit yields four events here: a create, two updates carrying their originals, and
        // a delete.
        QTRY_COMPARE_WITH_TIMEOUT(allLog.size(), 4, kEventTimeoutMs);
        QCOMPARE(allLog.summaries(u"hash"_s),
            QStringList({u"create h1"_s, u"update h2 from h1"_s, u"update h3 from h2"_s, u"delete h3"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(h2Log.size(), 2, kEventTimeoutMs);
        // The h2 subscription gets no create or delete, because the commit matched h2 only between
        // them. Its only events are enter and leave.
        QCOMPARE(h2Log.summaries(u"hash"_s), QStringList({u"enter h2"_s, u"leave h3"_s}));

        // Events carry createdAt as a plain string and pointers as pointers.
        const ParseObject created = allLog.at(0).object;
        QCOMPARE(created.className(), u"ReviewCommit"_s);
        QCOMPARE(created.objectId(), commit.objectId());
        QCOMPARE(created.createdAt(), commit.createdAt());
        QCOMPARE(created.objectAt(u"review"_s).objectId(), review.objectId());
        // Index 3 is the delete event, which carries the updatedAt of the last save.
        QCOMPARE(allLog.at(3).object.updatedAt(), commit.updatedAt());
    }

    void othersSeeNothing()
    {
        const QString aliceTitle = uniqueText(u"alice"_s);
        const QString bobTitle = uniqueText(u"bob"_s);
        const auto aliceLive = liveClientOf(m_backend->config, &m_alice.client);
        const auto bobLive = liveClientOf(m_backend->config, &m_bob.client);

        ParseQuery aliceReviews(u"Review"_s);
        aliceReviews.equalTo(u"title"_s, aliceTitle);
        ParseQuery bobReviews(u"Review"_s);
        bobReviews.equalTo(u"title"_s, bobTitle);
        AWAIT_OK(aliceOwn, aliceLive->subscribe(aliceReviews));
        AWAIT_OK(bobPrying, bobLive->subscribe(aliceReviews)); // the query matches, the access rules do not
        AWAIT_OK(bobOwn, bobLive->subscribe(bobReviews));
        const EventLog aliceLog(aliceOwn);
        const EventLog pryingLog(bobPrying);
        const EventLog bobLog(bobOwn);

        // Alice's review is created, then given its participants' access by the server.
        AWAIT_OK(aliceReview, createReview(&m_alice.client, aliceTitle));
        // The wait asks for at least two events, not exactly two, so any further update to Alice's
        // review cannot fail it.
        QTRY_VERIFY_WITH_TIMEOUT(aliceLog.size() >= 2, kEventTimeoutMs);
        QVERIFY(aliceLog.contains(aliceReview.objectId()));

        // An event Bob may see, after Alice's, on the same connection: once it is here, anything
        // of Alice's would have been too.
        AWAIT_OK(bobReview, createReview(&m_bob.client, bobTitle));
        QTRY_VERIFY_WITH_TIMEOUT(bobLog.contains(bobReview.objectId()), kEventTimeoutMs);
        // Bob's own event serves as the barrier, so this check needs no fixed wait. The summaries
        // show anything that got through.
        QVERIFY2(pryingLog.isEmpty(), qPrintable(pryingLog.summaries(u"title"_s).join(u", "_s)));
    }

    void unsubscribe()
    {
        // Notifications are readable by their target alone, so their events do not wait for the
        // server to learn a new review's participants.
        AWAIT_OK(review, createReview(&m_alice.client, uniqueText(u"unsubscribe"_s)));
        const auto live = liveClientOf(m_backend->config, &m_alice.client);
        QSignalSpy errors(live.get(), &LiveQueryClient::errorOccurred);
        ParseQuery mine(u"Notification"_s);
        mine.equalTo(u"review"_s, review);
        AWAIT_OK(first, live->subscribe(mine));
        // Two subscriptions to one query let the test remove one and see that the other keeps
        // working.
        AWAIT_OK(second, live->subscribe(mine));
        const EventLog secondLog(second);

        live->unsubscribe(first);
        // first turns null once the client has deleted the subscription after the unsubscribe.
        QTRY_VERIFY(first.isNull());
        ParseObject notification(u"Notification"_s);
        notification.setPointer(u"targetUser"_s, m_alice.client.currentUser());
        notification.setPointer(u"review"_s, review);
        notification.set(u"message"_s, u"Note to self"_s);
        AWAIT_OK(sent, m_alice.client.save(notification));
        QTRY_COMPARE_WITH_TIMEOUT(secondLog.size(), 1, kEventTimeoutMs);
        QCOMPARE(secondLog.summaries(u"message"_s), QStringList{u"create Note to self"_s});
        // The server took the unsubscribe: it complains about unknown ones.
        QCOMPARE(errors.count(), 0);
        QVERIFY(live->isConnected());
    }

    void closeEndsEverything()
    {
        const auto live = liveClientOf(m_backend->config, &m_alice.client);
        QSignalSpy disconnected(live.get(), &LiveQueryClient::disconnected);
        AWAIT_OK(subscription, live->subscribe(ParseQuery(u"Notification"_s)));
        const QPointer<LiveQuerySubscription> watched = subscription;

        // The connection and the disconnected signal are checked without waiting. The subscription
        // object goes away later, hence the QPointer and QTRY.
        live->close();
        QVERIFY(!live->isConnected());
        QCOMPARE(disconnected.count(), 1);
        QTRY_VERIFY(watched.isNull());

        // A closed client opens again when asked.
        AWAIT_OK(again, live->subscribe(ParseQuery(u"Notification"_s)));
        QVERIFY(live->isConnected());
    }

    void unreachableServer()
    {
        ParseConfig config = m_backend->config;
        // closedPort gives a loopback port nothing listens on, so the connection attempt fails.
        config.liveQueryUrl = QUrl(u"ws://127.0.0.1:%1/"_s.arg(closedPort()));
        // No session token is needed to see the connection fail.
        LiveQueryClient live(config, [] { return QString(); });
        QSignalSpy connected(&live, &LiveQueryClient::connected);

        // The failure comes back as the subscribe result, with kind Network, and connected is
        // never emitted.
        AWAIT_ERROR(error, live.subscribe(ParseQuery(u"Review"_s)));
        QCOMPARE(error.kind, ParseError::Kind::Network);
        QVERIFY(!live.isConnected());
        QCOMPARE(connected.count(), 0);
    }

private:
    // Empty outside make test. The tests after initTestCase use it unchecked, which the skip in
    // initTestCase allows.
    std::optional<Backend> m_backend;
    Account m_alice;
    Account m_bob;
};

QTEST_GUILESS_MAIN(tst_LiveQuery)
#include "tst_live_query.moc"
