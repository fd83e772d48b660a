#pragma once

#include "core/models/platform.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// A repository on a hosting platform. Readers throw ModelReadError (see json_reader.h).
struct Repository
{
    Platform platform = Platform::github;
    QString name;
    // As the platform names it. GitLab namespaces nest, so there it may hold several "/":
    // "group/sub/project".
    QString fullName;
    bool isPrivate = false;
    // Web address; may be empty.
    QString url;
    std::optional<QDateTime> updatedAt;

    // The namespace part of fullName: before the last "/" on GitLab, before the first elsewhere;
    // the whole name when it has no "/".
    [[nodiscard]] QString owner() const;
    // The part of fullName after the owner and its "/"; the whole name when it has no "/".
    [[nodiscard]] QString projectName() const;

    static Repository fromGithubJson(const QJsonObject &json);
    static Repository fromGitlabJson(const QJsonObject &json);
    static Repository fromBitbucketJson(const QJsonObject &json);

    // From a backend registration: the linked repository's url ("" when none) and the
    // registration's display name.
    static Repository fromParseUserRepository(const QString &url, const QString &displayName);
};

} // namespace korvalen
