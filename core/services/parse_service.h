#pragma once

#include "core/models/agent_records.h"
#include "core/models/repository_records.h"
#include "core/models/review_records.h"
#include "core/parse/parse_client.h"
#include "core/parse/parse_config.h"
#include "core/parse/result.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace korvalen {

class SecureStorageService;
class ParseRecord;

// The one client of our backend, and the session: who is signed in. Backend failures never
// throw: operations answer false, none or an empty list (sign-up answers its error).
class ParseService : public QObject
{
    Q_OBJECT

public:
    using RecordFactory = std::function<std::unique_ptr<ParseRecord>(const parse::ParseObject &)>;

    // `client` is the backend client to drive (owned elsewhere, usually by the registry).
    ParseService(SecureStorageService *storage, parse::ParseClient *client, parse::ParseConfig config,
                 QObject *parent = nullptr);
    ~ParseService() override;

    // Configures the backend client and registers the record classes; repeating it changes nothing.
    QCoro::Task<> initialize();
    void registerParseSubClasses();
    [[nodiscard]] const std::map<QString, RecordFactory> &registeredClasses() const { return m_factories; }
    [[nodiscard]] QStringList registeredClassNames() const { return m_classOrder; }

    [[nodiscard]] parse::ParseObject currentUser() const { return m_currentUser; }
    [[nodiscard]] parse::ParseClient *client() const { return m_client; }

    QCoro::Task<bool> userLoggedIn(); // the persisted user, no request
    QCoro::Task<bool> login(QString email, QString password);
    // The backend's message, or "Failed to create account.", on failure. Never signs in.
    QCoro::Task<parse::Status> signUp(QString email, QString password, QString displayName);
    QCoro::Task<> resetPassword(QString email);
    QCoro::Task<> logout();
    void syncStorageUserId();

    // --- Repositories and registrations --------------------------------------------------
    // One stored form per remote repository: https, host in lower case, no ".git", no final "/".
    static QString sanitizeUrl(const QString &url);
    QCoro::Task<std::optional<ParseRepository>> findRepositoryByUrl(QString url);
    QCoro::Task<std::optional<ParseRepository>> createRepository(QString url);
    QCoro::Task<std::optional<ParseUserRepository>> addRepository(QString accountName, QString displayName, QString url,
                                                                  QString localPath = {});
    QCoro::Task<std::optional<ParseUserRepository>> createUserRepository(QString accountName, QString displayName,
                                                                         QString localPath, ParseRepository repository);
    QCoro::Task<QList<ParseUserRepository>> getRecentUserRepositories();
    QCoro::Task<bool> updateLastOpenedAt(ParseUserRepository registration);
    QCoro::Task<bool> clearLastOpenedAt(ParseUserRepository registration);
    QCoro::Task<bool> closeUserRepository(ParseUserRepository registration);
    QCoro::Task<bool> deleteUserRepository(parse::ParseObject object);
    QCoro::Task<std::optional<ParseUserRepository>> getUserRepositoryById(QString objectId);
    QCoro::Task<QList<ParseUserRepository>> getRepositoryUsers(ParseRepository repository);

    // --- Reviews and their parts -----------------------------------------------------------
    using Reviewers = QList<std::pair<parse::ParseObject, ReviewUserRole>>; // in the dialog's order
    QCoro::Task<std::optional<ParseReview>> createReview(QList<ParseAgent> agents, QStringList commitHashes,
                                                         ParseRepository repository, Reviewers reviewers, QString title,
                                                         bool isAuthor = true, std::optional<int> pullNumber = {});
    QCoro::Task<QList<ParseReviewCommit>> addCommitsToReview(QStringList commitHashes, ParseReview review);
    QCoro::Task<QList<ParseReview>> getReviewsForRepository(ParseRepository repository);
    QCoro::Task<QList<ParseReviewUser>> getReviewUsers(ParseReview review);
    QCoro::Task<QList<ParseReviewAgent>> getReviewAgents(ParseReview review);
    QCoro::Task<QList<ParseReviewCommit>> getReviewCommits(ParseReview review);
    QCoro::Task<QList<ParseReviewAnnotation>> getReviewAnnotations(ParseReview review);
    QCoro::Task<std::optional<ParseReview>> findReviewByStagedTreeHash(ParseRepository repository, QString treeHash);
    QCoro::Task<bool> deleteReview(ParseReview review);
    QCoro::Task<std::optional<ParseReviewAnnotation>> createReviewAnnotation(
        QString body, ParseReview review, std::optional<QString> filePath = {}, std::optional<QString> hash = {},
        std::optional<int> lineNumber = {}, AnnotationType type = AnnotationType::comment);
    QCoro::Task<std::optional<ParseReviewAnnotation>> createAgentAnnotation(
        ParseAgent agent, QString body, ParseReview review, AnnotationType type, std::optional<QString> filePath = {},
        std::optional<QString> hash = {}, std::optional<int> lineNumber = {});
    QCoro::Task<QList<ParseAgent>> getAgents();

    // --- Token usage ----------------------------------------------------------------------
    QCoro::Task<std::optional<ParseTokenUsage>> recordTokenUsage(int inputTokens, int outputTokens, QString model,
                                                                 QString vendor, ParseReviewAgent reviewAgent);
    // Tokens of the signed-in user since Monday 00:00 local time; "opus" models count twice.
    QCoro::Task<qint64> getWeeklyTokenUsage();

    // --- Workflow: false when the step is not allowed, else whether the save succeeded --------
    QCoro::Task<bool> startReview(ParseReview review);
    QCoro::Task<bool> requestRework(ParseReview review);
    QCoro::Task<bool> approveReview(ParseReview review);
    QCoro::Task<bool> abandonReview(ParseReview review);
    QCoro::Task<bool> submitRework(ParseReview review);
    QCoro::Task<bool> startReviewing(ParseReviewUser participant);
    QCoro::Task<bool> approveAsReviewer(ParseReviewUser participant, std::optional<int> rating = {},
                                        std::optional<ParseReview> review = {});
    QCoro::Task<bool> requestChangesAsReviewer(ParseReviewUser participant);
    QCoro::Task<bool> requestChangesAndRework(ParseReviewUser participant, ParseReview review);
    QCoro::Task<bool> startAgent(ParseReviewAgent agent);
    QCoro::Task<bool> completeAgent(ParseReviewAgent agent, ParseReview review);
    QCoro::Task<bool> failAgent(ParseReviewAgent agent);
    QCoro::Task<bool> restartAgent(ParseReviewAgent agent);
    QCoro::Task<> recalculateReviewRating(ParseReview review);

Q_SIGNALS:
    // After every change of the current user, and when userLoggedIn confirms there is none.
    void currentUserChanged();

private:
    void setCurrentUser(const parse::ParseObject &user);
    QCoro::Task<bool> saved(parse::ParseObject object, const char *what);
    template<typename Record>
    QCoro::Task<QList<Record>> partsOf(ParseReview review, QString include, bool ascendingByCreation);
    QCoro::Task<bool> moveReview(ParseReview review, ReviewState to);

    SecureStorageService *m_storage;
    parse::ParseClient *m_client;
    parse::ParseConfig m_config;
    parse::ParseObject m_currentUser;
    std::map<QString, RecordFactory> m_factories;
    QStringList m_classOrder;
};

} // namespace korvalen
