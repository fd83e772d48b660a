#include "core/models/comment.h"

#include "core/models/json_reader.h"

namespace korvalen {

Comment Comment::fromGithubJson(const QJsonObject &json)
{
    json::requiredInteger(json, "id");
    json::optionalString(json, "html_url");
    json::optionalDate(json, "updated_at");
    return {
        .body = json::optionalString(json, "body").value_or(QString()),
        .author = json::orUnknown(json::optionalString(json, {"user", "login"})),
        .authorName = json::optionalString(json, {"user", "name"}),
        .authorAvatarUrl = json::optionalString(json, {"user", "avatar_url"}),
        .createdAt = json::optionalDate(json, "created_at"),
        .reactions = Reactions::fromGithubJson(json::optionalObject(json, "reactions")),
        .path = json::optionalString(json, "path"),
        .line = json::optionalInt(json, "line"),
        .position = json::optionalInt(json, "position"),
    };
}

Comment Comment::fromGitlabJson(const QJsonObject &json)
{
    json::requiredInteger(json, "id");
    json::optionalDate(json, "updated_at");
    return {
        .body = json::optionalString(json, "body").value_or(QString()),
        .author = json::orUnknown(json::optionalString(json, {"author", "username"})),
        .authorName = json::optionalString(json, {"author", "name"}),
        .authorAvatarUrl = json::optionalString(json, {"author", "avatar_url"}),
        .createdAt = json::optionalDate(json, "created_at"),
        .reactions = Reactions::empty(),
        .path = std::nullopt,
        .line = std::nullopt,
        .position = std::nullopt,
    };
}

Comment Comment::fromBitbucketJson(const QJsonObject &json)
{
    json::requiredInteger(json, "id");
    json::optionalDate(json, "updated_on");
    std::optional<QString> author = json::optionalString(json, {"user", "username"});
    if (!author)
        author = json::optionalString(json, {"user", "nickname"});
    // An inline comment names its new-side line in "to", or only an old-side one in "from" when
    // it sits on a deleted line.
    const std::optional<int> to = json::optionalInt(json, {"inline", "to"});
    const std::optional<int> from = json::optionalInt(json, {"inline", "from"});
    return {
        .body = json::optionalString(json, {"content", "raw"}).value_or(QString()),
        .author = json::orUnknown(author),
        .authorName = json::optionalString(json, {"user", "display_name"}),
        .authorAvatarUrl = json::optionalString(json, {"user", "links", "avatar", "href"}),
        .createdAt = json::optionalDate(json, "created_on"),
        .reactions = Reactions::empty(),
        .path = json::optionalString(json, {"inline", "path"}),
        .line = to ? to : from,
        .position = std::nullopt,
        .onOldSide = !to && from,
    };
}

} // namespace korvalen
