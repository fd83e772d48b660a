#pragma once

#include "core/services/auth/bitbucket_auth_service.h"
#include "core/services/auth/github_auth_service.h"
#include "core/services/auth/gitlab_auth_service.h"

#include <memory>

namespace korvalen {

// The one entry to the account checks: each operation goes to the account's platform. Holds
// services of its own, not the registry's singletons.
class GitAuthService : public PlatformAuthService
{
public:
    GitAuthService(const PlatformConfig &config, BrowserAuthFlow *browser);
    ~GitAuthService() override;

    QCoro::Task<std::optional<Account>> authenticateAccount(Account account) override;
    QCoro::Task<bool> verifyAccount(Account account) override;
    QCoro::Task<std::optional<Account>> refreshToken(Account account) override;

private:
    PlatformAuthService &serviceFor(Platform platform);

    std::unique_ptr<GithubAuthService> m_github;
    std::unique_ptr<BitbucketAuthService> m_bitbucket;
    std::unique_ptr<GitlabAuthService> m_gitlab;
};

} // namespace korvalen
