#include "core/models/account.h"

#include "core/models/json_reader.h"

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString PlatformWebHosts::of(Platform platform) const
{
    switch (platform) {
    case Platform::github:
        return github;
    case Platform::bitbucket:
        return bitbucket;
    case Platform::gitlab:
        return gitlab;
    }
    return github;
}

QString Account::getAccountName(const PlatformWebHosts &hosts) const
{
    return username + u'@' + hosts.of(platform);
}

Account Account::fromJson(const QJsonObject &json)
{
    const QString platformText = json::optionalString(json, "platform").value_or(QString());
    const QString authenticationText = json::optionalString(json, "authentication").value_or(QString());
    return {
        .platform = fromStoredText<Platform>(platformText).value_or(Platform::github),
        .authentication = fromStoredText<Authentication>(authenticationText).value_or(Authentication::oauth2),
        .username = json::requiredString(json, "username"),
        .token = json::requiredString(json, "token"),
        .refreshToken = json::optionalString(json, "refreshToken"),
        .avatarUrl = json::optionalString(json, "avatarUrl"),
        .email = json::optionalString(json, "email").value_or(QString()),
    };
}

QJsonObject Account::toJson() const
{
    return {
        {u"platform"_s, storedText(platform)},
        {u"authentication"_s, storedText(authentication)},
        {u"username"_s, username},
        {u"token"_s, token},
        {u"refreshToken"_s, orNull(refreshToken)},
        {u"avatarUrl"_s, orNull(avatarUrl)},
        {u"email"_s, email},
    };
}

Account Account::createGithubAccount(const QString &username)
{
    return {
        .platform = Platform::github,
        .authentication = Authentication::oauth2,
        .username = username,
        .token = QString(),
        .refreshToken = std::nullopt,
        .avatarUrl = std::nullopt,
        .email = QString(),
    };
}

Account Account::createGitlabAccount(const QString &token)
{
    return {
        .platform = Platform::gitlab,
        .authentication = Authentication::oauth2,
        .username = QString(),
        .token = token,
        .refreshToken = std::nullopt,
        .avatarUrl = std::nullopt,
        .email = QString(),
    };
}

Account Account::createBitbucketAccount(const QString &token, const QString &email)
{
    return {
        .platform = Platform::bitbucket,
        .authentication = Authentication::basic,
        .username = QString(),
        .token = token,
        .refreshToken = std::nullopt,
        .avatarUrl = std::nullopt,
        .email = email,
    };
}

} // namespace korvalen
