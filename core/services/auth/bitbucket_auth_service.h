#pragma once

#include "core/services/auth/platform_auth_service.h"
#include "core/services/platform_config.h"

namespace korvalen {

// Bitbucket accounts: an e-mail address and an API token, sent as basic authentication. The
// token must carry the three read scopes. Every check runs on a fresh HTTP client.
class BitbucketAuthService : public PlatformAuthService
{
public:
    explicit BitbucketAuthService(PlatformConfig config);

    QCoro::Task<std::optional<Account>> authenticateAccount(Account account) override;
    QCoro::Task<bool> verifyAccount(Account account) override;
    // Bitbucket tokens cannot be renewed: always nothing.
    QCoro::Task<std::optional<Account>> refreshToken(Account account) override;

    // The scopes, in the order checked, that a scopes header lacks. An absent or empty header
    // lacks none.
    static QStringList missingScopes(const std::optional<QByteArray> &scopesHeader);

private:
    struct User
    {
        std::optional<QString> login;
        std::optional<QString> avatarUrl;
        std::optional<QByteArray> scopes;
    };
    QCoro::Task<User> fetchUser(QString email, QString token);

    PlatformConfig m_config;
};

} // namespace korvalen
