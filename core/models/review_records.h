/*
 * Typed views over the backend records of a code review: the review itself, its human
 * participants, its assigned agents, its commits and its annotations. Each class wraps a
 * parse::ParseObject held in ParseRecord's m_object. Links between records are pointer fields, so
 * a participant, agent, commit or annotation finds its review through "review", and a review finds
 * its repository through "repo". Getters go through the base helpers, which take the fallback
 * shown at each call: draft, observer, pending or comment for enumerations, and false or 0 for
 * plain values. Setters write the same keys the getters read.
 */
#pragma once

#include "core/models/parse_record.h"

namespace korvalen {

// One review of a repository's changes, owned by the user in "user". The review moves through the
// ReviewState steps that canTransitionReview allows.
class ParseReview : public ParseRecord
{
public:
    // The default constructor uses this name to create a fresh "Review" object; fetched objects
    // come in through the explicit constructor.
    static inline const QString className = QStringLiteral("Review");
    ParseReview() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseReview(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    [[nodiscard]] parse::ParseObject user() const { return pointer(QStringLiteral("user")); }
    [[nodiscard]] parse::ParseObject repo() const { return pointer(QStringLiteral("repo")); }
    [[nodiscard]] QString title() const { return string(QStringLiteral("title")); }
    // draft is the fallback passed to the enumeration helper, so a record without a usable "state"
    // reads as a new draft.
    [[nodiscard]] ReviewState state() const { return enumeration(QStringLiteral("state"), ReviewState::draft); }
    [[nodiscard]] std::optional<int> pullNumber() const { return optionalInt(QStringLiteral("pullNumber")); }
    // Stored as a double here, while participants and agents store an int rating under their own
    // "rating" key.
    [[nodiscard]] std::optional<double> rating() const { return optionalNumber(QStringLiteral("rating")); }
    [[nodiscard]] std::optional<QString> stagedTreeHash() const { return optionalString(QStringLiteral("stagedTreeHash")); }
    [[nodiscard]] bool isTutorial() const { return boolean(QStringLiteral("tutorial"), false); }
    // A missing step reads as 0, the same value as an explicit step 0.
    [[nodiscard]] int tutorialStep() const { return optionalInt(QStringLiteral("tutorialStep")).value_or(0); }
    [[nodiscard]] std::optional<QString> reworkCommitSha() const { return optionalString(QStringLiteral("reworkCommitSha")); }

    void setUser(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("user"), user); }
    void setRepo(const parse::ParseObject &repo) { m_object.setPointer(QStringLiteral("repo"), repo); }
    void setTitle(const QString &title) { m_object.set(QStringLiteral("title"), title); }
    // Goes through setEnumeration, the counterpart of the enumeration() read used by state().
    void setState(ReviewState state) { setEnumeration(QStringLiteral("state"), state); }
    void setPullNumber(std::optional<int> number) { setOptionalInt(QStringLiteral("pullNumber"), number); }
    void setRating(std::optional<double> rating) { setOptionalNumber(QStringLiteral("rating"), rating); }
    void setStagedTreeHash(const std::optional<QString> &hash) { setOptionalString(QStringLiteral("stagedTreeHash"), hash); }
    void setTutorial(bool tutorial) { m_object.set(QStringLiteral("tutorial"), tutorial); }
    void setTutorialStep(int step) { m_object.set(QStringLiteral("tutorialStep"), step); }
    void setReworkCommitSha(const std::optional<QString> &sha) { setOptionalString(QStringLiteral("reworkCommitSha"), sha); }
};

// A person taking part in a review.
class ParseReviewUser : public ParseRecord
{
public:
    // Joins a user to a review; "repo" is stored alongside "review" on the same record.
    static inline const QString className = QStringLiteral("ReviewUser");
    ParseReviewUser() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseReviewUser(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    [[nodiscard]] parse::ParseObject user() const { return pointer(QStringLiteral("user")); }
    [[nodiscard]] parse::ParseObject review() const { return pointer(QStringLiteral("review")); }
    [[nodiscard]] parse::ParseObject repo() const { return pointer(QStringLiteral("repo")); }
    // A participant without a readable role counts as an observer.
    [[nodiscard]] ReviewUserRole role() const { return enumeration(QStringLiteral("role"), ReviewUserRole::observer); }
    // Defaults to pending, the start of the canTransitionReviewer table, when "status" is missing.
    [[nodiscard]] ReviewerStatus status() const { return enumeration(QStringLiteral("status"), ReviewerStatus::pending); }
    [[nodiscard]] std::optional<int> rating() const { return optionalInt(QStringLiteral("rating")); }

    void setUser(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("user"), user); }
    void setReview(const parse::ParseObject &review) { m_object.setPointer(QStringLiteral("review"), review); }
    void setRepo(const parse::ParseObject &repo) { m_object.setPointer(QStringLiteral("repo"), repo); }
    void setRole(ReviewUserRole role) { setEnumeration(QStringLiteral("role"), role); }
    void setStatus(ReviewerStatus status) { setEnumeration(QStringLiteral("status"), status); }
    void setRating(std::optional<int> rating) { setOptionalInt(QStringLiteral("rating"), rating); }
};

// An AI agent assigned to a review.
class ParseReviewAgent : public ParseRecord
{
public:
    static inline const QString className = QStringLiteral("ReviewAgent");
    ParseReviewAgent() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseReviewAgent(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    // Points at the agent record; the link back to the review is in "review".
    [[nodiscard]] parse::ParseObject agent() const { return pointer(QStringLiteral("agent")); }
    [[nodiscard]] parse::ParseObject review() const { return pointer(QStringLiteral("review")); }
    // Defaults to pending, the first state of the canTransitionAgent cycle.
    [[nodiscard]] AgentStatus status() const { return enumeration(QStringLiteral("status"), AgentStatus::pending); }
    [[nodiscard]] std::optional<int> rating() const { return optionalInt(QStringLiteral("rating")); }

    void setAgent(const parse::ParseObject &agent) { m_object.setPointer(QStringLiteral("agent"), agent); }
    void setReview(const parse::ParseObject &review) { m_object.setPointer(QStringLiteral("review"), review); }
    void setStatus(AgentStatus status) { setEnumeration(QStringLiteral("status"), status); }
    void setRating(std::optional<int> rating) { setOptionalInt(QStringLiteral("rating"), rating); }
};

// Records one commit by its "hash" value and the review it belongs to.
class ParseReviewCommit : public ParseRecord
{
public:
    // The default constructor uses this name to create a fresh "ReviewCommit" object.
    static inline const QString className = QStringLiteral("ReviewCommit");
    ParseReviewCommit() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseReviewCommit(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    [[nodiscard]] QString hash() const { return string(QStringLiteral("hash")); }
    [[nodiscard]] parse::ParseObject review() const { return pointer(QStringLiteral("review")); }

    void setHash(const QString &hash) { m_object.set(QStringLiteral("hash"), hash); }
    void setReview(const parse::ParseObject &review) { m_object.setPointer(QStringLiteral("review"), review); }
};

// A comment or defect posted by a person (user) or an agent (agent, no user).
class ParseReviewAnnotation : public ParseRecord
{
public:
    static inline const QString className = QStringLiteral("ReviewAnnotation");
    ParseReviewAnnotation() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseReviewAnnotation(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    // Only one of "user" and "agent" is expected to be set, depending on who posted it.
    [[nodiscard]] parse::ParseObject review() const { return pointer(QStringLiteral("review")); }
    [[nodiscard]] parse::ParseObject user() const { return pointer(QStringLiteral("user")); }
    [[nodiscard]] parse::ParseObject agent() const { return pointer(QStringLiteral("agent")); }
    [[nodiscard]] QString body() const { return string(QStringLiteral("body")); }
    // A missing or unreadable type reads as a comment rather than a defect.
    [[nodiscard]] AnnotationType type() const { return enumeration(QStringLiteral("type"), AnnotationType::comment); }
    [[nodiscard]] QString filePath() const { return string(QStringLiteral("filePath")); }
    // A missing line number reads as 0.
    [[nodiscard]] int lineNumber() const { return optionalInt(QStringLiteral("lineNumber")).value_or(0); }
    [[nodiscard]] QString hash() const { return string(QStringLiteral("hash")); }

    void setReview(const parse::ParseObject &review) { m_object.setPointer(QStringLiteral("review"), review); }
    void setUser(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("user"), user); }
    void setAgent(const parse::ParseObject &agent) { m_object.setPointer(QStringLiteral("agent"), agent); }
    void setBody(const QString &body) { m_object.set(QStringLiteral("body"), body); }
    void setType(AnnotationType type) { setEnumeration(QStringLiteral("type"), type); }
    void setFilePath(const QString &path) { m_object.set(QStringLiteral("filePath"), path); }
    void setLineNumber(int line) { m_object.set(QStringLiteral("lineNumber"), line); }
    void setHash(const QString &hash) { m_object.set(QStringLiteral("hash"), hash); }
    // Where the annotation points: each part written only when given.
    void setPlace(const std::optional<QString> &filePath, const std::optional<QString> &hash,
                  std::optional<int> lineNumber)
    {
        // An absent part leaves any value already stored under that key untouched. For example,
        // setPlace("a.cpp", std::nullopt, 12) keeps an earlier hash.
        if (filePath)
            setFilePath(*filePath);
        if (lineNumber)
            setLineNumber(*lineNumber);
        if (hash)
            setHash(*hash);
    }
};

} // namespace korvalen
