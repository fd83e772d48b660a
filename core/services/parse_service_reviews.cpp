// ParseService: reviews, their participants, agents, commits and annotations, and the agents on offer.

#include "core/services/parse_service.h"

#include "core/utils/logging.h"

#include <QJsonArray>
#include <QSet>

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<bool> ParseService::saved(parse::ParseObject object, const char *what)
{
    auto result = co_await m_client->save(object);
    if (!result.ok())
        qCWarning(lcParse) << what << "failed:" << result.error().message;
    co_return result.ok();
}

QCoro::Task<std::optional<ParseReview>> ParseService::createReview(QList<ParseAgent> agents, QStringList commitHashes,
                                                                  ParseRepository repository, Reviewers reviewers,
                                                                  QString title, bool isAuthor,
                                                                  std::optional<int> pullNumber)
{
    if (m_currentUser.isNull())
        co_return std::nullopt;
    ParseReview review;
    review.setUser(m_currentUser);
    review.setRepo(repository.object());
    review.setTitle(title);
    review.setState(ReviewState::draft);
    if (pullNumber)
        review.setPullNumber(pullNumber);
    if (!co_await saved(review.object(), "createReview"))
        co_return std::nullopt;

    // Each save awaited before the next, so the writes reach the backend in this order; the
    // parts' results are not checked.
    const auto addParticipant = [&](const parse::ParseObject &user, ReviewUserRole role, ReviewerStatus status) {
        ParseReviewUser participant;
        participant.setUser(user);
        participant.setReview(review.object());
        participant.setRepo(repository.object());
        participant.setRole(role);
        participant.setStatus(status);
        return saved(participant.object(), "createReview: participant");
    };
    if (isAuthor)
        co_await addParticipant(m_currentUser, ReviewUserRole::author, ReviewerStatus::observing);
    else
        co_await addParticipant(m_currentUser, ReviewUserRole::owner, ReviewerStatus::pending);
    for (const auto &[user, role] : reviewers) {
        const bool observes = role == ReviewUserRole::observer || role == ReviewUserRole::author;
        co_await addParticipant(user, role, observes ? ReviewerStatus::observing : ReviewerStatus::pending);
    }
    for (const ParseAgent &agent : agents) {
        ParseReviewAgent assignment;
        assignment.setAgent(agent.object());
        assignment.setReview(review.object());
        co_await saved(assignment.object(), "createReview: agent");
    }
    co_await addCommitsToReview(commitHashes, review);
    co_return review;
}

QCoro::Task<QList<ParseReviewCommit>> ParseService::addCommitsToReview(QStringList commitHashes, ParseReview review)
{
    QList<ParseReviewCommit> commits;
    for (const QString &hash : commitHashes) {
        ParseReviewCommit commit;
        commit.setHash(hash);
        commit.setReview(review.object());
        if (co_await saved(commit.object(), "addCommitsToReview"))
            commits.append(commit);
    }
    co_return commits;
}

QCoro::Task<QList<ParseReview>> ParseService::getReviewsForRepository(ParseRepository repository)
{
    QList<ParseReview> reviews;
    if (m_currentUser.isNull())
        co_return reviews;
    parse::ParseQuery mine(ParseReviewUser::className);
    mine.equalTo(u"user"_s, m_currentUser).equalTo(u"repo"_s, repository.object());
    auto participations = co_await m_client->find(mine);
    if (!participations.ok())
        co_return reviews;
    QJsonArray ids;
    QSet<QString> seen;
    for (const parse::ParseObject &object : participations.value()) {
        const QString id = ParseReviewUser(object).review().objectId();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty())
        co_return reviews;
    parse::ParseQuery query(ParseReview::className);
    query.containedIn(u"objectId"_s, ids).include(u"user"_s).descending(u"createdAt"_s);
    auto found = co_await m_client->find(query);
    if (!found.ok())
        co_return reviews;
    for (const parse::ParseObject &object : found.value())
        reviews.append(ParseReview(object));
    co_return reviews;
}

template<typename Record>
QCoro::Task<QList<Record>> ParseService::partsOf(ParseReview review, QString include, bool ascendingByCreation)
{
    QList<Record> parts;
    parse::ParseQuery query(Record::className);
    query.equalTo(u"review"_s, review.object());
    for (const QString &path : include.split(u',', Qt::SkipEmptyParts))
        query.include(path);
    if (ascendingByCreation)
        query.ascending(u"createdAt"_s);
    auto found = co_await m_client->find(query);
    if (!found.ok())
        co_return parts;
    for (const parse::ParseObject &object : found.value())
        parts.append(Record(object));
    co_return parts;
}

QCoro::Task<QList<ParseReviewUser>> ParseService::getReviewUsers(ParseReview review)
{
    co_return co_await partsOf<ParseReviewUser>(review, u"user"_s, false);
}

QCoro::Task<QList<ParseReviewAgent>> ParseService::getReviewAgents(ParseReview review)
{
    co_return co_await partsOf<ParseReviewAgent>(review, u"agent"_s, false);
}

QCoro::Task<QList<ParseReviewCommit>> ParseService::getReviewCommits(ParseReview review)
{
    co_return co_await partsOf<ParseReviewCommit>(review, QString(), true);
}

QCoro::Task<QList<ParseReviewAnnotation>> ParseService::getReviewAnnotations(ParseReview review)
{
    co_return co_await partsOf<ParseReviewAnnotation>(review, u"user,agent"_s, true);
}

QCoro::Task<std::optional<ParseReview>> ParseService::findReviewByStagedTreeHash(ParseRepository repository,
                                                                                QString treeHash)
{
    parse::ParseQuery query(ParseReview::className);
    query.equalTo(u"repo"_s, repository.object())
        .equalTo(u"stagedTreeHash"_s, treeHash)
        .notEqualTo(u"state"_s, enumName(ReviewState::abandoned));
    auto found = co_await m_client->first(query);
    if (!found.ok())
        co_return std::nullopt;
    co_return ParseReview(found.value());
}

QCoro::Task<bool> ParseService::deleteReview(ParseReview review)
{
    // Parts first, one at a time; their failures leave orphans but do not stop the review's deletion.
    const QList<ParseReviewAgent> agents = co_await getReviewAgents(review);
    for (const ParseReviewAgent &part : agents)
        co_await deleteUserRepository(part.object());
    const QList<ParseReviewAnnotation> annotations = co_await getReviewAnnotations(review);
    for (const ParseReviewAnnotation &part : annotations)
        co_await deleteUserRepository(part.object());
    const QList<ParseReviewCommit> commits = co_await getReviewCommits(review);
    for (const ParseReviewCommit &part : commits)
        co_await deleteUserRepository(part.object());
    const QList<ParseReviewUser> participants = co_await getReviewUsers(review);
    for (const ParseReviewUser &part : participants)
        co_await deleteUserRepository(part.object());
    co_return co_await deleteUserRepository(review.object());
}

QCoro::Task<std::optional<ParseReviewAnnotation>> ParseService::createReviewAnnotation(
    QString body, ParseReview review, std::optional<QString> filePath, std::optional<QString> hash,
    std::optional<int> lineNumber, AnnotationType type)
{
    if (m_currentUser.isNull())
        co_return std::nullopt;
    ParseReviewAnnotation annotation;
    annotation.setReview(review.object());
    annotation.setUser(m_currentUser);
    annotation.setBody(body);
    annotation.setType(type);
    annotation.setPlace(filePath, hash, lineNumber);
    if (!co_await saved(annotation.object(), "createReviewAnnotation"))
        co_return std::nullopt;
    co_return annotation;
}

QCoro::Task<std::optional<ParseReviewAnnotation>> ParseService::createAgentAnnotation(
    ParseAgent agent, QString body, ParseReview review, AnnotationType type, std::optional<QString> filePath,
    std::optional<QString> hash, std::optional<int> lineNumber)
{
    ParseReviewAnnotation annotation;
    annotation.setBody(body);
    annotation.setType(type);
    annotation.setReview(review.object()); // pointers are written only for saved objects
    annotation.setAgent(agent.object());
    annotation.setPlace(filePath, hash, lineNumber);
    if (!co_await saved(annotation.object(), "createAgentAnnotation"))
        co_return std::nullopt;
    co_return annotation;
}

QCoro::Task<QList<ParseAgent>> ParseService::getAgents()
{
    QList<ParseAgent> agents;
    parse::ParseQuery query(ParseAgent::className);
    query.equalTo(u"enabled"_s, true).ascending(u"name"_s);
    auto found = co_await m_client->find(query);
    if (!found.ok())
        co_return agents;
    for (const parse::ParseObject &object : found.value())
        agents.append(ParseAgent(object));
    co_return agents;
}

} // namespace korvalen
