#include "core/services/auth/bitbucket_auth_service.h"

#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_logging.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvalen {

BitbucketAuthService::BitbucketAuthService(PlatformConfig config)
    : m_config(std::move(config))
{
}

QStringList BitbucketAuthService::missingScopes(const std::optional<QByteArray> &scopesHeader)
{
    if (!scopesHeader || scopesHeader->isEmpty()) {
        return {};
    }
    QStringList granted;
    for (const QByteArray &part : scopesHeader->split(',')) {
        granted << QString::fromUtf8(part).trimmed().toLower();
    }
    QStringList missing;
    for (const QString &required :
        {u"read:repository:bitbucket"_s, u"read:user:bitbucket"_s, u"read:pullrequest:bitbucket"_s}) {
        if (!granted.contains(required)) {
            missing << required;
        }
    }
    return missing;
}

QCoro::Task<std::optional<Account>> BitbucketAuthService::authenticateAccount(Account account)
{
    try {
        const User user = co_await fetchUser(account.email, account.token);
        if (!user.login) {
            co_return std::nullopt;
        }
        const QStringList missing = missingScopes(user.scopes);
        if (!missing.isEmpty()) {
            qCWarning(lcAuth).noquote() << u"API token missing required scopes: "_s + missing.join(u", "_s);
            co_return std::nullopt;
        }
        Account result{
            .platform = account.platform,
            .authentication = account.authentication,
            .username = *user.login,
            .token = account.token,
            .refreshToken = account.refreshToken,
            .avatarUrl = user.avatarUrl,
            .email = account.email,
        };
        co_return result;
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to authenticate account: "_s + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> BitbucketAuthService::verifyAccount(Account account)
{
    try {
        const User user = co_await fetchUser(account.email, account.token);
        co_return user.login.has_value();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to verify account: "_s + QString::fromUtf8(e.what());
    }
    co_return false;
}

QCoro::Task<std::optional<Account>> BitbucketAuthService::refreshToken(Account)
{
    co_return std::nullopt;
}

QCoro::Task<BitbucketAuthService::User> BitbucketAuthService::fetchUser(QString email, QString token)
{
    QNetworkRequest request(endpoint(m_config.bitbucketApiUrl, u"/user"_s));
    request.setRawHeader("Authorization", "Basic " + (email + u':' + token).toUtf8().toBase64());
    const HttpClientPtr client = newNativeHttpClient();
    const HttpAnswer answer = co_await sendHttp(client.get(), request, "GET");

    const QJsonObject json = answer.jsonObject();
    User user;
    user.login = optionalJsonString(json.value("username"_L1));
    if (!user.login) {
        user.login = optionalJsonString(json.value("nickname"_L1));
    }
    user.avatarUrl =
        optionalJsonString(json.value("links"_L1).toObject().value("avatar"_L1).toObject().value("href"_L1));
    user.scopes = answer.header("x-oauth-scopes");
    co_return user;
}

} // namespace korvalen
