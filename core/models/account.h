#pragma once

#include "core/models/platform.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// The platforms' web host names, which account names end with. Fixed per build; the defaults
// are the public hosts.
struct PlatformWebHosts
{
    QString github = QStringLiteral("github.com");
    QString bitbucket = QStringLiteral("bitbucket.org");
    QString gitlab = QStringLiteral("gitlab.com");

    [[nodiscard]] QString of(Platform platform) const;
};

// A connected hosting-platform account. fromJson throws ModelReadError (see json_reader.h).
struct Account
{
    Platform platform = Platform::github;
    Authentication authentication = Authentication::oauth2;
    QString username;
    // OAuth access token, GitLab personal access token or Bitbucket API token.
    QString token;
    std::optional<QString> refreshToken; // GitHub only
    std::optional<QString> avatarUrl;
    QString email; // needed for basic authentication, otherwise usually ""

    // "username@host": what tells two accounts apart, and what a repository registration stores.
    [[nodiscard]] QString getAccountName(const PlatformWebHosts &hosts = {}) const;

    // An unknown platform text reads as GitHub, an unknown authentication text as oauth2.
    static Account fromJson(const QJsonObject &json);
    // All seven keys; absent optional ones as null.
    [[nodiscard]] QJsonObject toJson() const;

    // Half-filled accounts while one is being connected; the rest comes from the platform.
    static Account createGithubAccount(const QString &username);
    static Account createGitlabAccount(const QString &token);
    static Account createBitbucketAccount(const QString &token, const QString &email);
};

} // namespace korvalen
