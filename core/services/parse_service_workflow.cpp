// ParseService: the workflow steps of reviews, participants and agents.

#include "core/services/parse_service.h"

#include "core/models/review_workflow.h"
#include "core/utils/logging.h"

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

namespace {

// A stored value the tables cannot read counts as a step that is not allowed.
template<typename Read>
auto readOr(Read read, decltype(read()) fallback)
{
    try {
        return read();
    } catch (const RecordFieldError &error) {
        qCWarning(lcParse) << error.what();
        return fallback;
    }
}

} // namespace

QCoro::Task<bool> ParseService::moveReview(ParseReview review, ReviewState to)
{
    const auto from = readOr([&] { return review.state(); }, ReviewState::approved);
    if (!canTransitionReview(from, to))
        co_return false;
    review.setState(to);
    co_return co_await saved(review.object(), "review transition");
}

QCoro::Task<bool> ParseService::startReview(ParseReview review)
{
    co_return co_await moveReview(review, ReviewState::reviewing);
}

QCoro::Task<bool> ParseService::requestRework(ParseReview review)
{
    co_return co_await moveReview(review, ReviewState::reworking);
}

QCoro::Task<bool> ParseService::approveReview(ParseReview review)
{
    co_return co_await moveReview(review, ReviewState::approved);
}

QCoro::Task<bool> ParseService::abandonReview(ParseReview review)
{
    co_return co_await moveReview(review, ReviewState::abandoned);
}

QCoro::Task<bool> ParseService::submitRework(ParseReview review)
{
    const bool moved = co_await moveReview(review, ReviewState::reviewing);
    if (!moved)
        co_return false;
    // Everyone who reviews starts again, whatever their status; authors and observers stay.
    const QList<ParseReviewUser> participants = co_await getReviewUsers(review);
    for (ParseReviewUser participant : participants) {
        const auto role = readOr([&] { return participant.role(); }, ReviewUserRole::observer);
        if (role != ReviewUserRole::reviewer && role != ReviewUserRole::owner)
            continue;
        participant.setStatus(ReviewerStatus::pending);
        co_await saved(participant.object(), "submitRework: participant");
    }
    const QList<ParseReviewAgent> agents = co_await getReviewAgents(review);
    for (ParseReviewAgent agent : agents) {
        agent.setStatus(AgentStatus::pending);
        co_await saved(agent.object(), "submitRework: agent");
    }
    co_return true;
}

QCoro::Task<bool> ParseService::startReviewing(ParseReviewUser participant)
{
    if (!canTransitionReviewer(readOr([&] { return participant.status(); }, ReviewerStatus::observing),
                               ReviewerStatus::inProgress))
        co_return false;
    participant.setStatus(ReviewerStatus::inProgress);
    co_return co_await saved(participant.object(), "startReviewing");
}

QCoro::Task<bool> ParseService::approveAsReviewer(ParseReviewUser participant, std::optional<int> rating,
                                                  std::optional<ParseReview> review)
{
    if (!canTransitionReviewer(readOr([&] { return participant.status(); }, ReviewerStatus::observing),
                               ReviewerStatus::approved))
        co_return false;
    participant.setStatus(ReviewerStatus::approved);
    if (rating)
        participant.setRating(rating);
    const bool ok = co_await saved(participant.object(), "approveAsReviewer");
    if (ok && rating && review)
        co_await recalculateReviewRating(*review);
    co_return ok;
}

QCoro::Task<bool> ParseService::requestChangesAsReviewer(ParseReviewUser participant)
{
    if (!canTransitionReviewer(readOr([&] { return participant.status(); }, ReviewerStatus::observing),
                               ReviewerStatus::changesRequested))
        co_return false;
    participant.setStatus(ReviewerStatus::changesRequested);
    co_return co_await saved(participant.object(), "requestChangesAsReviewer");
}

QCoro::Task<bool> ParseService::requestChangesAndRework(ParseReviewUser participant, ParseReview review)
{
    // Awaited into locals: GCC 12 leaks this frame when the first await decides an early return.
    const bool requested = co_await requestChangesAsReviewer(participant);
    bool reworked = false;
    if (requested)
        reworked = co_await requestRework(review);
    co_return reworked;
}

QCoro::Task<bool> ParseService::startAgent(ParseReviewAgent agent)
{
    if (!canTransitionAgent(readOr([&] { return agent.status(); }, AgentStatus::completed), AgentStatus::running))
        co_return false;
    agent.setStatus(AgentStatus::running);
    co_return co_await saved(agent.object(), "startAgent");
}

QCoro::Task<bool> ParseService::completeAgent(ParseReviewAgent agent, ParseReview review)
{
    if (!canTransitionAgent(readOr([&] { return agent.status(); }, AgentStatus::completed), AgentStatus::completed))
        co_return false;
    agent.setStatus(AgentStatus::completed);
    const bool ok = co_await saved(agent.object(), "completeAgent");
    if (ok && readOr([&] { return agent.rating(); }, std::nullopt))
        co_await recalculateReviewRating(review);
    co_return ok;
}

QCoro::Task<bool> ParseService::failAgent(ParseReviewAgent agent)
{
    if (!canTransitionAgent(readOr([&] { return agent.status(); }, AgentStatus::completed), AgentStatus::failed))
        co_return false;
    agent.setStatus(AgentStatus::failed);
    co_return co_await saved(agent.object(), "failAgent");
}

QCoro::Task<bool> ParseService::restartAgent(ParseReviewAgent agent)
{
    // A running agent may be restarted too, although its table has no such step.
    const auto status = readOr([&] { return agent.status(); }, AgentStatus::completed);
    if (status != AgentStatus::running && status != AgentStatus::failed)
        co_return false;
    agent.setStatus(AgentStatus::pending);
    agent.setRating(std::nullopt);
    co_return co_await saved(agent.object(), "restartAgent");
}

QCoro::Task<> ParseService::recalculateReviewRating(ParseReview review)
{
    const QList<ParseReviewUser> participants = co_await getReviewUsers(review);
    const QList<ParseReviewAgent> agents = co_await getReviewAgents(review);
    int sum = 0;
    int count = 0;
    const auto add = [&](std::optional<int> rating) {
        if (rating) {
            sum += *rating;
            ++count;
        }
    };
    for (const ParseReviewUser &participant : participants)
        add(readOr([&] { return participant.rating(); }, std::nullopt));
    for (const ParseReviewAgent &agent : agents)
        add(readOr([&] { return agent.rating(); }, std::nullopt));
    review.setRating(count > 0 ? std::optional<double>(double(sum) / count) : std::nullopt);
    co_await saved(review.object(), "recalculateReviewRating");
}

} // namespace korvalen
