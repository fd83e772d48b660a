#pragma once

#include "core/models/reactions.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// A comment on a commit or pull request, or a review annotation shown inline in a diff. Readers
// throw ModelReadError (see json_reader.h).
struct Comment
{
    QString body; // Markdown
    QString author; // login; "Unknown" when none
    std::optional<QString> authorName; // shown in preference to author
    std::optional<QString> authorAvatarUrl;
    std::optional<QDateTime> createdAt;
    Reactions reactions;
    std::optional<QString> path;
    std::optional<int> line;
    // Offset in the file's patch, its first "@@" line being 0; wins over line when present.
    std::optional<int> position;
    // line counts lines of the old version: a comment on a deleted line.
    bool onOldSide = false;
    // Only review annotations are defects; no platform comment is.
    bool isDefect = false;

    static Comment fromGithubJson(const QJsonObject &json);
    static Comment fromGitlabJson(const QJsonObject &json);
    static Comment fromBitbucketJson(const QJsonObject &json);
};

} // namespace korvalen
