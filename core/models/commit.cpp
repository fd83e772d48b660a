#include "core/models/commit.h"

#include "core/models/json_reader.h"

#include <stdexcept>

namespace korvalen {

QString Commit::shortSha() const
{
    constexpr qsizetype length = 7;
    if (sha.size() < length)
        throw std::out_of_range("commit hash shorter than 7 characters");
    return sha.left(length);
}

Commit Commit::fromGithubJson(const QJsonObject &json)
{
    json::requiredString(json, "html_url");
    const QJsonObject commit = json::requiredObject(json, "commit");
    return {
        .sha = json::requiredString(json, "sha"),
        .message = json::requiredString(commit, "message"),
        .author = json::orUnknown(json::optionalString(commit, {"author", "name"})),
        // The platform user, when GitHub could link one; the commit's own author has no avatar.
        .authorAvatarUrl = json::optionalString(json, {"author", "avatar_url"}),
        .date = json::optionalDate(commit, {"author", "date"}),
    };
}

Commit Commit::fromGitlabJson(const QJsonObject &json)
{
    json::optionalString(json, "author_email");
    json::optionalString(json, "web_url");
    return {
        .sha = json::requiredString(json, "id"),
        .message = json::optionalString(json, "message").value_or(QString()),
        .author = json::orUnknown(json::optionalString(json, "author_name")),
        .authorAvatarUrl = std::nullopt,
        .date = json::optionalDate(json, "committed_date"),
    };
}

Commit Commit::fromBitbucketJson(const QJsonObject &json)
{
    // "raw" is the git author line; a linked Bitbucket user is the fallback.
    std::optional<QString> author = json::optionalString(json, {"author", "raw"});
    if (!author)
        author = json::optionalString(json, {"author", "user", "display_name"});
    return {
        .sha = json::requiredString(json, "hash"),
        .message = json::optionalString(json, "message").value_or(QString()),
        .author = json::orUnknown(author),
        .authorAvatarUrl = json::optionalString(json, {"author", "user", "links", "avatar", "href"}),
        .date = json::optionalDate(json, "date"),
    };
}

} // namespace korvalen
