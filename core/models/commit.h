#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// One commit. Readers throw ModelReadError (see json_reader.h).
struct Commit
{
    QString sha; // GitLab: the commit id
    QString message;
    QString author; // "Unknown" when the platform names none
    std::optional<QString> authorAvatarUrl;
    std::optional<QDateTime> date;

    // The first 7 characters of sha; throws std::out_of_range for a shorter hash, which no
    // platform gives.
    [[nodiscard]] QString shortSha() const;

    static Commit fromGithubJson(const QJsonObject &json);
    static Commit fromGitlabJson(const QJsonObject &json);
    static Commit fromBitbucketJson(const QJsonObject &json);
};

} // namespace korvalen
