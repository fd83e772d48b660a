#include "core/services/auth/github_auth_service.h"

#include "core/services/auth/auth_errors.h"
#include "core/services/auth/auth_logging.h"
#include "core/services/auth/browser_auth_flow.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <array>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// 32 random bytes as base64url: 43 characters, inside PKCE's limits for a code verifier.
QString randomToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

QString codeChallenge(const QString &verifier)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(kBase64Url));
}

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

GithubAuthService::GithubAuthService(PlatformConfig config, BrowserAuthFlow *browser)
    : m_config(std::move(config))
    , m_browser(browser)
    , m_http(new QNetworkAccessManager)
{
}

GithubAuthService::~GithubAuthService() = default;

QCoro::Task<std::optional<Account>> GithubAuthService::authenticateAccount(Account account)
{
    const QString redirect = QString::fromLatin1(redirectUri);
    const QString state = randomToken();
    const QString verifier = randomToken();

    QUrl authorize = m_config.githubAuthorizeUrl;
    QUrlQuery query;
    query.addQueryItem(u"client_id"_s, m_config.githubClientId);
    query.addQueryItem(u"redirect_uri"_s, redirect);
    query.addQueryItem(u"scope"_s, u"repo"_s);
    query.addQueryItem(u"login"_s, account.username);
    query.addQueryItem(u"state"_s, state);
    query.addQueryItem(u"code_challenge"_s, codeChallenge(verifier));
    query.addQueryItem(u"code_challenge_method"_s, u"S256"_s);
    authorize.setQuery(query);

    if (!m_browser) {
        throw AuthFailure(u"No browser sign-in is available."_s);
    }
    const QUrl callback = co_await m_browser->run(authorize, QString::fromLatin1(callbackScheme));
    const QUrlQuery answer(callback);
    if (answer.queryItemValue(u"state"_s, QUrl::FullyDecoded) != state) {
        qCWarning(lcAuth) << "A sign-in callback with a foreign state was refused";
        throw AuthFailure(u"Authorization failed: the answer did not come from this sign-in."_s);
    }
    const QString code = answer.queryItemValue(u"code"_s, QUrl::FullyDecoded);
    if (code.isEmpty()) {
        throw AuthFailure(u"Authorization failed: no code returned"_s);
    }

    const QByteArray body = orderedJsonObject({
        {u"client_id"_s, m_config.githubClientId},
        {u"client_secret"_s, m_config.githubClientSecret},
        {u"code"_s, code},
        {u"redirect_uri"_s, redirect},
        {u"code_verifier"_s, verifier},
    });
    const QJsonObject exchange = co_await postToTokenEndpoint(body);
    if (exchange.contains("error"_L1)) {
        const QString reason =
            optionalJsonString(exchange.value("error_description"_L1)).value_or(exchange.value("error"_L1).toString());
        throw AuthFailure(u"Token exchange failed: "_s + reason);
    }
    const std::optional<QString> accessToken = optionalJsonString(exchange.value("access_token"_L1));
    if (!accessToken) {
        throw AuthFailure(u"Token exchange failed: no access token in the answer"_s);
    }

    std::optional<QString> login;
    std::optional<QString> avatarUrl;
    try {
        const QJsonObject user = co_await fetchUser(*accessToken);
        login = optionalJsonString(user.value("login"_L1));
        avatarUrl = optionalJsonString(user.value("avatar_url"_L1));
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to fetch user info: "_s + failureText(e);
    }

    Account result{
        .platform = Platform::github,
        .authentication = Authentication::oauth2,
        .username = login.value_or(QString()),
        .token = *accessToken,
        .refreshToken = optionalJsonString(exchange.value("refresh_token"_L1)),
        .avatarUrl = avatarUrl,
        .email = QString(),
    };
    co_return result;
}

QCoro::Task<bool> GithubAuthService::verifyAccount(Account account)
{
    try {
        const QJsonObject user = co_await fetchUser(account.token);
        co_return optionalJsonString(user.value("login"_L1)).has_value();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to verify account: "_s + failureText(e);
    }
    co_return false;
}

QCoro::Task<std::optional<Account>> GithubAuthService::refreshToken(Account account)
{
    if (!account.refreshToken || account.refreshToken->isEmpty()) {
        co_return std::nullopt;
    }
    try {
        const QByteArray body = orderedJsonObject({
            {u"client_id"_s, m_config.githubClientId},
            {u"client_secret"_s, m_config.githubClientSecret},
            {u"grant_type"_s, u"refresh_token"_s},
            {u"refresh_token"_s, *account.refreshToken},
        });
        const QJsonObject answer = co_await postToTokenEndpoint(body);
        if (answer.contains("error"_L1)) {
            // The error code names the refusal; the description may quote the request.
            qCWarning(lcAuth).noquote() << u"Failed to refresh token: "_s + answer.value("error"_L1).toString();
            co_return std::nullopt;
        }
        const std::optional<QString> accessToken = optionalJsonString(answer.value("access_token"_L1));
        if (!accessToken) {
            throw std::runtime_error("no access token in the answer");
        }
        Account renewed = account;
        renewed.token = *accessToken;
        renewed.refreshToken = optionalJsonString(answer.value("refresh_token"_L1)).value_or(*account.refreshToken);
        co_return renewed;
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << u"Failed to refresh token: "_s + failureText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> GithubAuthService::fetchUser(QString accessToken)
{
    QNetworkRequest request(endpoint(m_config.githubApiUrl, u"/user"_s));
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", "application/vnd.github.v3+json");
    const HttpAnswer answer = co_await sendHttp(m_http.get(), request, "GET");
    co_return answer.jsonObject();
}

QCoro::Task<QJsonObject> GithubAuthService::postToTokenEndpoint(QByteArray body)
{
    QNetworkRequest request(m_config.githubTokenUrl);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const HttpAnswer answer = co_await sendHttp(m_http.get(), request, "POST", body);
    co_return answer.jsonObject();
}

} // namespace korvalen
