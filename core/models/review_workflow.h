#pragma once

#include "core/models/enums.h"

#include <QList>
#include <QString>

namespace korvalen {

// The three state machines: true only for a step the tables allow.
bool canTransitionReview(ReviewState from, ReviewState to);
bool canTransitionReviewer(ReviewerStatus from, ReviewerStatus to);
bool canTransitionAgent(AgentStatus from, AgentStatus to);

// What the review screen offers; the first action is the main button, the rest its menu.
namespace ReviewActions {
// For the author (isAuthor) or owner of a review in `state`.
QList<ReviewAction> forOwner(ReviewState state, bool isAuthor);
// For a reviewer whose own status is `status`.
QList<ReviewAction> forReviewer(ReviewerStatus status, ReviewState state);
// "Start Review", "Approve Review", …
QString label(ReviewAction action);
} // namespace ReviewActions

} // namespace korvalen
