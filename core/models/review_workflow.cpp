/*
 * Encodes the allowed state changes of a review, a reviewer and an agent as switch tables. From a
 * review's state and the viewer's role, it also works out which actions the review screen offers
 * and their button labels. The action lists are built on their own, without calling the transition
 * functions. When a table changes, both sides need to be kept in step by hand.
 */
#include "core/models/review_workflow.h"

#include <algorithm>
#include <initializer_list>

namespace korvalen {

namespace {

// A linear scan of a short braced list; it is true when value equals any entry.
template<typename E>
bool oneOf(E value, std::initializer_list<E> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

} // namespace

// Example: a review in reworking may go back to reviewing, but a draft may not jump straight to
// approved.
bool canTransitionReview(ReviewState from, ReviewState to)
{
    using S = ReviewState;
    switch (from) {
    case S::draft:
        return oneOf(to, {S::reviewing, S::abandoned});
    case S::reviewing:
        return oneOf(to, {S::approved, S::reworking, S::abandoned});
    case S::reworking:
        return oneOf(to, {S::reviewing, S::approved, S::abandoned});
    case S::approved:
    case S::abandoned:
        return false; // final
    }
    // Reached only for a value outside the enumerators handled by the switch, which is then
    // refused.
    return false;
}

// Reviewers cycle pending, then inProgress, then approved or changesRequested, then back to
// pending for another round. No case here leads into observing, and observing has no way out.
bool canTransitionReviewer(ReviewerStatus from, ReviewerStatus to)
{
    using S = ReviewerStatus;
    switch (from) {
    case S::pending:
        return to == S::inProgress;
    case S::inProgress:
        return oneOf(to, {S::approved, S::changesRequested});
    case S::approved:
    case S::changesRequested:
        return to == S::pending;
    case S::observing:
        return false;
    }
    return false;
}

// Agents cycle pending, then running, then completed or failed; a finished run may go back to
// pending to run again.
bool canTransitionAgent(AgentStatus from, AgentStatus to)
{
    using S = AgentStatus;
    switch (from) {
    case S::pending:
        return to == S::running;
    case S::running:
        return oneOf(to, {S::completed, S::failed});
    case S::completed:
    case S::failed:
        return to == S::pending;
    }
    return false;
}

namespace ReviewActions {

// The author of a review in reviewing cannot request rework on their own review. In reworking,
// only the author is offered submitRework. Example: a non-author in reworking gets {approveReview,
// abandonReview}, so its main button is Approve Review.
QList<ReviewAction> forOwner(ReviewState state, bool isAuthor)
{
    using A = ReviewAction;
    switch (state) {
    case ReviewState::draft:
        return {A::startReview, A::abandonReview};
    case ReviewState::reviewing:
        return isAuthor ? QList<A>{A::approveReview, A::abandonReview}
                        : QList<A>{A::approveReview, A::requestRework, A::abandonReview};
    case ReviewState::reworking:
        return isAuthor ? QList<A>{A::submitRework, A::approveReview, A::abandonReview}
                        : QList<A>{A::approveReview, A::abandonReview};
    case ReviewState::approved:
    case ReviewState::abandoned:
        return {};
    }
    return {};
}

// A reviewer is offered actions only while the review is in reviewing. Example: a reviewer whose
// status is approved gets an empty list even while the review is still reviewing.
QList<ReviewAction> forReviewer(ReviewerStatus status, ReviewState state)
{
    if (state != ReviewState::reviewing)
        return {};
    if (status == ReviewerStatus::pending)
        return {ReviewAction::startReviewing};
    if (status == ReviewerStatus::inProgress)
        return {ReviewAction::approveReview, ReviewAction::requestChanges};
    return {};
}

QString label(ReviewAction action)
{
    switch (action) {
    case ReviewAction::startReview:
        return QStringLiteral("Start Review");
    case ReviewAction::approveReview:
        return QStringLiteral("Approve Review");
    case ReviewAction::submitRework:
        return QStringLiteral("Submit Rework");
    case ReviewAction::requestRework:
        return QStringLiteral("Request Rework");
    case ReviewAction::requestChanges:
        return QStringLiteral("Request Changes");
    case ReviewAction::startReviewing:
        return QStringLiteral("Start Reviewing");
    case ReviewAction::abandonReview:
        return QStringLiteral("Abandon Review");
    }
    // Empty for a value outside the handled enumerators.
    return {};
}

} // namespace ReviewActions

} // namespace korvalen
