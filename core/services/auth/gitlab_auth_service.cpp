#include "core/services/auth/gitlab_auth_service.h"

#include "core/services/auth/auth_errors.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_logging.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

QNetworkRequest gitlabRequest(const QUrl &url, const QString &token)
{
    QNetworkRequest request(url);
    request.setRawHeader("PRIVATE-TOKEN", token.toUtf8());
    return request;
}

} // namespace

GitlabAuthService::GitlabAuthService(PlatformConfig config)
    : m_config(std::move(config))
{
}

QCoro::Task<std::optional<Account>> GitlabAuthService::authenticateAccount(Account account)
{
    try {
        const QJsonObject user = co_await fetchUser(account.token);
        if (user.isEmpty()) {
            co_return std::nullopt;
        }
        const bool scoped = co_await hasApiScope(account.token);
        if (!scoped) {
            throw MissingScopeException();
        }
        const std::optional<QString> username = optionalJsonString(user.value("username"_L1));
        if (!username) {
            throw std::runtime_error("the user answer has no username");
        }
        Account result{
            .platform = Platform::gitlab,
            .authentication = account.authentication,
            .username = *username,
            .token = account.token,
            .refreshToken = std::nullopt,
            .avatarUrl = optionalJsonString(user.value("avatar_url"_L1)),
            .email = optionalJsonString(user.value("email"_L1)).value_or(QString()),
        };
        co_return result;
    } catch (const MissingScopeException &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to authenticate GitLab account: "_s + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> GitlabAuthService::verifyAccount(Account account)
{
    try {
        const QJsonObject user = co_await fetchUser(account.token);
        co_return !user.isEmpty();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to verify GitLab account: "_s + QString::fromUtf8(e.what());
    }
    co_return false;
}

QCoro::Task<std::optional<Account>> GitlabAuthService::refreshToken(Account)
{
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> GitlabAuthService::fetchUser(QString token)
{
    const HttpClientPtr client = newNativeHttpClient();
    const HttpAnswer answer =
        co_await sendHttp(client.get(), gitlabRequest(endpoint(m_config.gitlabApiUrl, u"/user"_s), token), "GET");
    co_return answer.jsonObject();
}

QCoro::Task<bool> GitlabAuthService::hasApiScope(QString token)
{
    QUrl url = endpoint(m_config.gitlabApiUrl, u"/projects"_s);
    url.setQuery(QUrlQuery{{u"membership"_s, u"true"_s}, {u"per_page"_s, u"1"_s}});
    try {
        const HttpClientPtr client = newNativeHttpClient();
        const HttpAnswer answer = co_await sendHttp(client.get(), gitlabRequest(url, token), "GET");
        co_return answer.status == 200;
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Token is missing read_api scope: "_s + QString::fromUtf8(e.what());
    }
    co_return false;
}

} // namespace korvalen
