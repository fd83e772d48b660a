/*
 * Checks the three status machines of the review workflow and the actions offered to review owners
 * and reviewers. checkEveryPair walks every ordered pair of an enum's values and requires the
 * transition function to allow exactly the pairs written as "from>to", so any pair left out of a
 * list must be refused. The action tests turn the returned actions into names so the lists compare
 * in order and print readably on failure.
 */
#include "core/models/review_workflow.h"

#include <QSet>
#include <QTest>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every pair of a machine: allowed exactly when listed as "from>to".
template<typename E>
void checkEveryPair(bool (*canTransition)(E, E), const QSet<QString> &allowed)
{
    // Values come from casting each index below the name count, so the enum must run from 0
    // without gaps, in the order of EnumNames<E>::names. Pairs such as draft>draft are checked
    // too, so staying put is refused unless listed.
    constexpr auto count = EnumNames<E>::names.size();
    for (std::size_t f = 0; f < count; ++f) {
        for (std::size_t t = 0; t < count; ++t) {
            const auto from = static_cast<E>(f);
            const auto to = static_cast<E>(t);
            const QString pair = enumName(from) + u'>' + enumName(to);
            // The pair text is the failure message, so a broken rule names its own pair.
            QVERIFY2(canTransition(from, to) == allowed.contains(pair), qPrintable(pair));
        }
    }
}

// Keeps the actions in their returned order, so the tests also fix the order in which actions are
// offered.
QStringList names(const QList<ReviewAction> &actions)
{
    QStringList out;
    for (const ReviewAction action : actions)
        out << enumName(action);
    return out;
}

} // namespace

class TestReviewWorkflow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reviewStates()
    {
        // approved and abandoned appear only as targets, so nothing may leave them.
        checkEveryPair<ReviewState>(&canTransitionReview,
            {u"draft>reviewing"_s, u"draft>abandoned"_s, u"reviewing>approved"_s, u"reviewing>reworking"_s,
             u"reviewing>abandoned"_s, u"reworking>reviewing"_s, u"reworking>approved"_s, u"reworking>abandoned"_s});
    }

    void reviewerStatuses()
    {
        // A finished reviewer, approved or changesRequested, can only go back to pending, never
        // straight to inProgress.
        checkEveryPair<ReviewerStatus>(&canTransitionReviewer,
            {u"pending>inProgress"_s, u"inProgress>approved"_s, u"inProgress>changesRequested"_s,
             u"approved>pending"_s, u"changesRequested>pending"_s});
    }

    void agentStatuses()
    {
        // completed and failed agents can only be restarted by going back through pending.
        checkEveryPair<AgentStatus>(&canTransitionAgent,
            {u"pending>running"_s, u"running>completed"_s, u"running>failed"_s, u"completed>pending"_s,
             u"failed>pending"_s});
    }

    void ownerActions_data()
    {
        QTest::addColumn<ReviewState>("state");
        QTest::addColumn<bool>("isAuthor");
        QTest::addColumn<QStringList>("expected");
        // In a draft the author and a non-author owner get the same two actions.
        QTest::newRow("draft, author") << ReviewState::draft << true << QStringList{u"startReview"_s, u"abandonReview"_s};
        QTest::newRow("draft, owner") << ReviewState::draft << false << QStringList{u"startReview"_s, u"abandonReview"_s};
        QTest::newRow("reviewing, author") << ReviewState::reviewing << true
                                           << QStringList{u"approveReview"_s, u"abandonReview"_s};
        // While reviewing, only a non-author owner may request rework. While reworking, only the
        // author may submit it.
        QTest::newRow("reviewing, owner") << ReviewState::reviewing << false
                                          << QStringList{u"approveReview"_s, u"requestRework"_s, u"abandonReview"_s};
        QTest::newRow("reworking, author") << ReviewState::reworking << true
                                           << QStringList{u"submitRework"_s, u"approveReview"_s, u"abandonReview"_s};
        QTest::newRow("reworking, owner") << ReviewState::reworking << false
                                          << QStringList{u"approveReview"_s, u"abandonReview"_s};
        // The finished states offer no actions at all.
        QTest::newRow("approved") << ReviewState::approved << true << QStringList{};
        QTest::newRow("abandoned") << ReviewState::abandoned << false << QStringList{};
    }

    void ownerActions()
    {
        QFETCH(ReviewState, state);
        QFETCH(bool, isAuthor);
        QFETCH(QStringList, expected);
        QCOMPARE(names(ReviewActions::forOwner(state, isAuthor)), expected);
    }

    void reviewerActions_data()
    {
        QTest::addColumn<ReviewerStatus>("status");
        QTest::addColumn<ReviewState>("state");
        QTest::addColumn<QStringList>("expected");
        // Reviewer actions depend on the reviewer's own status and appear only while the review is
        // reviewing. The same statuses in a draft or during rework offer nothing.
        QTest::newRow("pending while reviewing") << ReviewerStatus::pending << ReviewState::reviewing
                                                 << QStringList{u"startReviewing"_s};
        QTest::newRow("in progress while reviewing") << ReviewerStatus::inProgress << ReviewState::reviewing
                                                     << QStringList{u"approveReview"_s, u"requestChanges"_s};
        QTest::newRow("approved while reviewing") << ReviewerStatus::approved << ReviewState::reviewing << QStringList{};
        QTest::newRow("pending in a draft") << ReviewerStatus::pending << ReviewState::draft << QStringList{};
        QTest::newRow("in progress while reworking") << ReviewerStatus::inProgress << ReviewState::reworking
                                                     << QStringList{};
    }

    void reviewerActions()
    {
        QFETCH(ReviewerStatus, status);
        QFETCH(ReviewState, state);
        QFETCH(QStringList, expected);
        QCOMPARE(names(ReviewActions::forReviewer(status, state)), expected);
    }

    // The expected button texts for three of the actions.
    void labels()
    {
        QCOMPARE(ReviewActions::label(ReviewAction::requestChanges), u"Request Changes"_s);
        QCOMPARE(ReviewActions::label(ReviewAction::startReviewing), u"Start Reviewing"_s);
        QCOMPARE(ReviewActions::label(ReviewAction::abandonReview), u"Abandon Review"_s);
    }
};

QTEST_GUILESS_MAIN(TestReviewWorkflow)
#include "tst_review_workflow.moc"
