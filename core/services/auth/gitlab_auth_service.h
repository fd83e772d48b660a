#pragma once

#include "core/services/auth/platform_auth_service.h"
#include "core/services/platform_config.h"

#include <QJsonObject>

namespace korvalen {

// GitLab accounts: a personal access token, which must read the user and the API. Every check
// runs on a fresh HTTP client.
class GitlabAuthService : public PlatformAuthService
{
public:
    explicit GitlabAuthService(PlatformConfig config);

    // Throws MissingScopeException for a token without the API scope.
    QCoro::Task<std::optional<Account>> authenticateAccount(Account account) override;
    QCoro::Task<bool> verifyAccount(Account account) override;
    // GitLab tokens cannot be renewed: always nothing.
    QCoro::Task<std::optional<Account>> refreshToken(Account account) override;

private:
    QCoro::Task<QJsonObject> fetchUser(QString token);
    QCoro::Task<bool> hasApiScope(QString token);

    PlatformConfig m_config;
};

} // namespace korvalen
