#pragma once

#include "core/services/auth/auth_http.h"
#include "core/services/auth/platform_auth_service.h"
#include "core/services/platform_config.h"

#include <QJsonObject>

namespace korvalen {

class BrowserAuthFlow;

// GitHub accounts: OAuth authorisation in the system browser, with a state and PKCE (S256)
// so that only the answer to this program's own request is taken.
class GithubAuthService : public PlatformAuthService
{
public:
    static constexpr auto redirectUri = "korvalen://callback";
    static constexpr auto callbackScheme = "korvalen";

    GithubAuthService(PlatformConfig config, BrowserAuthFlow *browser);
    ~GithubAuthService() override;

    // Throws AuthFailure (no code, a foreign state, a refused exchange, the browser flow's own
    // failures) and HttpFailure (the exchange request itself failed).
    QCoro::Task<std::optional<Account>> authenticateAccount(Account account) override;
    QCoro::Task<bool> verifyAccount(Account account) override;
    QCoro::Task<std::optional<Account>> refreshToken(Account account) override;

private:
    QCoro::Task<QJsonObject> fetchUser(QString accessToken);
    QCoro::Task<QJsonObject> postToTokenEndpoint(QByteArray body);

    PlatformConfig m_config;
    BrowserAuthFlow *m_browser;
    HttpClientPtr m_http;
};

} // namespace korvalen
