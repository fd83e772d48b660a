#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// A pull request (GitLab: merge request). Readers throw ModelReadError (see json_reader.h).
struct PullRequest
{
    qint64 id = 0; // platform-wide
    int number = 0; // in API paths and shown to the user: GitHub number, GitLab iid, Bitbucket id
    QString title;
    // "open", "merged", "closed", or a platform value the readers do not know. GitHub's list
    // gives no "merged": a merged GitHub pull request reads as "closed".
    QString state;
    QString author; // login; "Unknown" when none
    std::optional<QString> authorAvatarUrl;
    std::optional<QDateTime> createdAt;
    bool isDraft = false;

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool isMerged() const;

    static PullRequest fromGithubJson(const QJsonObject &json);
    static PullRequest fromGitlabJson(const QJsonObject &json);
    static PullRequest fromBitbucketJson(const QJsonObject &json);
};

} // namespace korvalen
