/*
 * Builds a PullRequest from one item of a GitHub, GitLab or Bitbucket listing and brings each
 * platform's state text to "open", "merged" or "closed" where it knows the value. Every read goes
 * through the json readers, so a missing required field or a wrong JSON type throws
 * ModelReadError. Some fields are read only for that check and then dropped.
 */
#include "core/models/pull_request.h"

#include "core/models/json_reader.h"

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

QString gitlabState(const QString &state)
{
    // Only "opened" is renamed; "merged", "closed" or any other GitLab state passes through
    // unchanged.
    return state == "opened"_L1 ? u"open"_s : state;
}

QString bitbucketState(const QString &state)
{
    // Compared without regard to case. "DECLINED" and "SUPERSEDED" both become "closed", and an
    // unknown state is kept but lower-cased, so "Queued" becomes "queued".
    const QString upper = state.toUpper();
    if (upper == "OPEN"_L1)
        return u"open"_s;
    if (upper == "MERGED"_L1)
        return u"merged"_s;
    if (upper == "DECLINED"_L1 || upper == "SUPERSEDED"_L1)
        return u"closed"_s;
    return state.toLower();
}

} // namespace

bool PullRequest::isOpen() const
{
    return state == "open"_L1;
}

bool PullRequest::isMerged() const
{
    return state == "merged"_L1;
}

PullRequest PullRequest::fromGithubJson(const QJsonObject &json)
{
    // Neither value is kept. A missing or non-string "html_url", or a malformed "updated_at",
    // still fails the item.
    json::requiredString(json, "html_url");
    json::optionalDate(json, "updated_at");
    return {
        .id = json::requiredInteger(json, "id"),
        .number = json::requiredInt(json, "number"),
        .title = json::requiredString(json, "title"),
        .state = json::requiredString(json, "state"),
        .author = json::orUnknown(json::optionalString(json, {"user", "login"})),
        .authorAvatarUrl = json::optionalString(json, {"user", "avatar_url"}),
        .createdAt = json::optionalDate(json, "created_at"),
        .isDraft = json::optionalBool(json, "draft").value_or(false),
    };
}

PullRequest PullRequest::fromGitlabJson(const QJsonObject &json)
{
    json::optionalString(json, "web_url");
    json::optionalDate(json, "updated_at");
    return {
        .id = json::requiredInteger(json, "id"),
        .number = json::requiredInt(json, "iid"),
        .title = json::requiredString(json, "title"),
        .state = gitlabState(json::optionalString(json, "state").value_or(QString())),
        .author = json::orUnknown(json::optionalString(json, {"author", "username"})),
        .authorAvatarUrl = json::optionalString(json, {"author", "avatar_url"}),
        .createdAt = json::optionalDate(json, "created_at"),
        .isDraft = json::optionalBool(json, "draft").value_or(false),
    };
}

PullRequest PullRequest::fromBitbucketJson(const QJsonObject &json)
{
    json::optionalDate(json, "updated_on");
    // "username" wins when present; "nickname" is tried only when it is missing or null, and
    // "Unknown" only when both are.
    std::optional<QString> author = json::optionalString(json, {"author", "username"});
    if (!author)
        author = json::optionalString(json, {"author", "nickname"});
    return {
        .id = json::requiredInteger(json, "id"),
        .number = json::requiredInt(json, "id"),
        .title = json::requiredString(json, "title"),
        .state = bitbucketState(json::optionalString(json, "state").value_or(QString())),
        .author = json::orUnknown(author),
        .authorAvatarUrl = json::optionalString(json, {"author", "links", "avatar", "href"}),
        .createdAt = json::optionalDate(json, "created_on"),
        .isDraft = false,
    };
}

} // namespace korvalen
