// Repositories, reviews and the workflow through ParseService, against the backend `make test` starts.

#include "tests/core/services/backend_person.h"

#include <QTest>

using namespace korvalen;
using namespace korvalen::parse::test;
using namespace korvalen::test;
using namespace Qt::Literals::StringLiterals;

class TestParseServiceStore : public QObject
{
    Q_OBJECT

    std::optional<Backend> m_backend;

private Q_SLOTS:
    void initTestCase() { m_backend = testBackend(); }

    void sanitizeUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow(".git/ loses only the slash") << u"https://github.com/a/b.git/"_s << u"https://github.com/a/b.git"_s;
        QTest::newRow(".git") << u"https://github.com/a/b.git"_s << u"https://github.com/a/b"_s;
        QTest::newRow("host in capitals, path kept") << u"https://GitHub.COM/Acme/Tool"_s << u"https://github.com/Acme/Tool"_s;
        QTest::newRow("http with port and credentials") << u"http://me:secret@gitlab.example.com:8080/g/p.git"_s
                                                        << u"https://gitlab.example.com/g/p"_s;
        QTest::newRow("query and fragment dropped") << u"https://bitbucket.org/t/r?x=1#top"_s << u"https://bitbucket.org/t/r"_s;
        QTest::newRow("ssh form loses .git only") << u"git@github.com:acme/tool.git"_s << u"git@github.com:acme/tool"_s;
        QTest::newRow("plain text unchanged") << u"not a url"_s << u"not a url"_s;
    }

    void sanitizeUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(ParseService::sanitizeUrl(url), expected);
    }

    void registrationsAndTheRecentList()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Person ada(m_backend->config, u"ada"_s);
        Person bob(m_backend->config, u"bob"_s);
        QVERIFY(ada.signedIn && bob.signedIn);
        const QString url = u"https://github.com/acme/%1"_s.arg(uniqueText(u"repo"_s));

        auto first = must(awaitTask(ada.service.addRepository(u"ada@github.com"_s, u"Tool"_s, url + u".git"_s)));
        auto second = must(awaitTask(ada.service.addRepository(u"ada@github.com"_s, u"Tool again"_s, url + u'/')));
        QVERIFY(first.has_value() && second.has_value());
        QVERIFY(first->objectId() != second->objectId());
        QCOMPARE(first->repository().objectId(), second->repository().objectId()); // one Repository per URL
        auto bobs = must(awaitTask(bob.service.addRepository(QString(), u"Mine"_s, url)));
        QVERIFY(bobs.has_value());

        // Others who registered it, each once, never oneself.
        const ParseRepository repository(first->repository());
        const auto others = must(awaitTask(bob.service.getRepositoryUsers(repository)));
        QCOMPARE(others.size(), 1);
        QCOMPARE(others.first().user().objectId(), ada.user().objectId());

        // The recent list: opened ones only, newest first, at most 10.
        QList<ParseUserRepository> opened;
        for (int i = 0; i < 11; ++i) {
            auto registration = must(awaitTask(ada.service.addRepository(QString(), u"R%1"_s.arg(i), url)));
            QVERIFY(registration.has_value());
            QVERIFY(*awaitTask(ada.service.updateLastOpenedAt(*registration)));
            opened.append(*registration);
        }
        QVERIFY(*awaitTask(ada.service.clearLastOpenedAt(opened.last())));
        const auto recent = must(awaitTask(ada.service.getRecentUserRepositories()));
        QCOMPARE(recent.size(), 10);
        QCOMPARE(recent.first().displayName(), u"R9"_s);
        QCOMPARE(recent.last().displayName(), u"R0"_s);
        QCOMPARE(ParseRepository(recent.first().repository()).url(), ParseService::sanitizeUrl(url));

        const auto byId = must(awaitTask(ada.service.getUserRepositoryById(opened.first().objectId())));
        QVERIFY(byId.has_value());
        QCOMPARE(byId->displayName(), u"R0"_s);
        QVERIFY(*awaitTask(ada.service.deleteUserRepository(opened.first().object())));
        QVERIFY(!must(awaitTask(ada.service.getUserRepositoryById(opened.first().objectId()))).has_value());
    }

    void reviewsAndTheWorkflow()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Person owner(m_backend->config, u"owner"_s);
        Person reviewer(m_backend->config, u"reviewer"_s);
        Person watcher(m_backend->config, u"watcher"_s);
        QVERIFY(owner.signedIn && reviewer.signedIn && watcher.signedIn);
        const auto registration = must(awaitTask(
            owner.service.addRepository(QString(), u"W"_s, u"https://github.com/acme/%1"_s.arg(uniqueText(u"wf"_s)))));
        const ParseRepository repository(registration->repository());
        const auto agents = must(awaitTask(owner.service.getAgents()));
        QVERIFY(agents.size() >= 2);

        const ParseService::Reviewers people{{reviewer.user(), ReviewUserRole::reviewer},
                                              {watcher.user(), ReviewUserRole::observer}};
        auto created = must(awaitTask(owner.service.createReview({agents.first()}, {u"a"_s.repeated(40), u"b"_s.repeated(40)},
                                                                 repository, people, u"Flow"_s, false, 42)));
        QVERIFY(created.has_value());
        ParseReview review = *created;
        QCOMPARE(review.state(), ReviewState::draft);
        QCOMPARE(review.pullNumber(), std::optional<int>(42));

        auto participants = must(awaitTask(owner.service.getReviewUsers(review)));
        QCOMPARE(participants.size(), 3);
        const auto find = [&](const parse::ParseObject &user) {
            for (const ParseReviewUser &p : participants)
                if (p.user().objectId() == user.objectId())
                    return p;
            qFatal("participant missing");
        };
        QCOMPARE(find(owner.user()).role(), ReviewUserRole::owner);
        QCOMPARE(find(owner.user()).status(), ReviewerStatus::pending);
        QCOMPARE(find(watcher.user()).status(), ReviewerStatus::observing);
        QCOMPARE(must(awaitTask(owner.service.getReviewCommits(review))).size(), 2);
        QCOMPARE(must(awaitTask(reviewer.service.getReviewsForRepository(repository))).size(), 1);

        // Steps the tables refuse write nothing.
        QVERIFY(*awaitTask(owner.service.startReview(review)));
        QVERIFY(!*awaitTask(owner.service.submitRework(review))); // no step from reviewing to reviewing
        QVERIFY(*awaitTask(owner.service.startReviewing(find(owner.user()))));
        QVERIFY(!*awaitTask(watcher.service.startReviewing(find(watcher.user()))));

        // A reviewer not yet in progress cannot send the review to rework.
        ParseReviewUser mine = find(reviewer.user());
        const ParseReview reviewersCopy(must(awaitTask(reviewer.client.get(u"Review"_s, review.objectId()))).value());
        QVERIFY(!*awaitTask(reviewer.service.requestChangesAndRework(mine, reviewersCopy)));
        QCOMPARE(reviewersCopy.state(), ReviewState::reviewing);
        QVERIFY(*awaitTask(reviewer.service.startReviewing(mine)));
        QVERIFY(*awaitTask(reviewer.service.approveAsReviewer(mine, 4, reviewersCopy)));

        // Agents: run, rate, restart rules; the rating is the plain mean of everyone's.
        auto assigned = must(awaitTask(owner.service.getReviewAgents(review)));
        QCOMPARE(assigned.size(), 1);
        ParseReviewAgent agent = assigned.first();
        QVERIFY(*awaitTask(owner.service.startAgent(agent)));
        agent.setRating(5);
        QVERIFY(*awaitTask(owner.service.completeAgent(agent, review)));
        QVERIFY(!*awaitTask(owner.service.restartAgent(agent)));
        auto fresh = must(awaitTask(owner.client.get(u"Review"_s, review.objectId())));
        QCOMPARE(ParseReview(fresh.value()).rating(), std::optional<double>(4.5));

        // Rework puts reviewers, owners and agents back to pending; observers stay.
        QVERIFY(*awaitTask(owner.service.requestRework(review)));
        QVERIFY(*awaitTask(owner.service.submitRework(review)));
        participants = must(awaitTask(owner.service.getReviewUsers(review)));
        QCOMPARE(find(reviewer.user()).status(), ReviewerStatus::pending);
        QCOMPARE(find(owner.user()).status(), ReviewerStatus::pending);
        QCOMPARE(find(watcher.user()).status(), ReviewerStatus::observing);
        QCOMPARE(must(awaitTask(owner.service.getReviewAgents(review))).first().status(), AgentStatus::pending);

        QVERIFY(*awaitTask(owner.service.approveReview(review)));
        QVERIFY(!*awaitTask(owner.service.startReview(review))); // final

        // Annotations by a person and by an agent, in creation order.
        QVERIFY(must(awaitTask(reviewer.service.createReviewAnnotation(u"Nit"_s, reviewersCopy, u"a.cpp"_s,
                                                                       u"a"_s.repeated(40), 3, AnnotationType::defect))));
        QVERIFY(must(awaitTask(owner.service.createAgentAnnotation(agents.first(), u"Summary"_s, review,
                                                                    AnnotationType::comment))));
        const auto annotations = must(awaitTask(owner.service.getReviewAnnotations(review)));
        QCOMPARE(annotations.size(), 2);
        QCOMPARE(annotations.first().type(), AnnotationType::defect);
        QCOMPARE(annotations.first().lineNumber(), 3);
        QVERIFY(!annotations.last().agent().isNull());

        QVERIFY(*awaitTask(owner.service.deleteReview(review)));
        QCOMPARE(must(awaitTask(owner.service.getReviewsForRepository(repository))).size(), 0);
    }

    void stagedReviewLookupIgnoresAbandonedOnes()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Person ada(m_backend->config, u"staged"_s);
        QVERIFY(ada.signedIn);
        const auto registration = must(awaitTask(
            ada.service.addRepository(QString(), u"S"_s, u"https://github.com/acme/%1"_s.arg(uniqueText(u"st"_s)))));
        const ParseRepository repository(registration->repository());
        auto review = must(awaitTask(ada.service.createReview({}, {}, repository, {}, u"Staged"_s)));
        review->setStagedTreeHash(u"tree1"_s);
        QVERIFY(awaitTask(ada.client.save(review->object()))->ok());
        QVERIFY(must(awaitTask(ada.service.findReviewByStagedTreeHash(repository, u"tree1"_s))).has_value());
        QVERIFY(*awaitTask(ada.service.abandonReview(*review)));
        QVERIFY(!must(awaitTask(ada.service.findReviewByStagedTreeHash(repository, u"tree1"_s))).has_value());
    }

    void weeklyTokenUsageCountsOpusTwice()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Person ada(m_backend->config, u"tokens"_s);
        Person bob(m_backend->config, u"tokens2"_s);
        QVERIFY(ada.signedIn && bob.signedIn);
        QCOMPARE(awaitTask(ada.service.getWeeklyTokenUsage()), std::optional<qint64>(0));
        const ParseReviewAgent unsaved; // no assignment: no pointers written
        QVERIFY(must(awaitTask(ada.service.recordTokenUsage(100, 50, u"claude-Opus-4"_s, u"anthropic"_s, unsaved))));
        QVERIFY(must(awaitTask(ada.service.recordTokenUsage(10, 5, u"grok-4"_s, u"xai"_s, unsaved))));
        QVERIFY(must(awaitTask(bob.service.recordTokenUsage(1000, 1000, u"grok-4"_s, u"xai"_s, unsaved))));
        QCOMPARE(awaitTask(ada.service.getWeeklyTokenUsage()), std::optional<qint64>(2 * 150 + 15));
    }

    void ratingWithoutRatingsIsNone()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        Person ada(m_backend->config, u"norating"_s);
        QVERIFY(ada.signedIn);
        const auto registration = must(awaitTask(
            ada.service.addRepository(QString(), u"N"_s, u"https://github.com/acme/%1"_s.arg(uniqueText(u"nr"_s)))));
        auto review = must(awaitTask(ada.service.createReview({}, {}, ParseRepository(registration->repository()), {}, u"N"_s)));
        review->setRating(3.0);
        QVERIFY(awaitTask(ada.client.save(review->object()))->ok());
        QCoro::waitFor(ada.service.recalculateReviewRating(*review));
        const auto fresh = must(awaitTask(ada.client.get(u"Review"_s, review->objectId())));
        QCOMPARE(ParseReview(fresh.value()).rating(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestParseServiceStore)
#include "tst_parse_service_store.moc"
