#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// One changed file of a commit, a pull request or the staged changes. Readers throw
// ModelReadError (see json_reader.h).
struct CommitFile
{
    // For a rename: the new path on the platforms, the old path for staged files.
    QString filename;
    // "added", "modified", "removed" or "renamed"; GitHub's other values are kept as given.
    QString status;
    int additions = 0;
    int deletions = 0;
    int changes = 0;
    // Unified-diff hunks without the "diff --git", "---" and "+++" lines; none when not fetched
    // or when the platform gives none (a binary file).
    std::optional<QString> patch;

    [[nodiscard]] bool isRenamed() const;
    [[nodiscard]] bool isAdded() const;

    // The stored form of staged files, which is also GitHub's file object.
    static CommitFile fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    static CommitFile fromGithubJson(const QJsonObject &json);
    // One entry of a GitLab diff list.
    static CommitFile fromGitlabJson(const QJsonObject &json);
    // One entry of a Bitbucket diffstat; the patch is filled in later from the raw diff.
    static CommitFile fromBitbucketJson(const QJsonObject &json);
};

} // namespace korvalen
