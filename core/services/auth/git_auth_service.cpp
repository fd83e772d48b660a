#include "core/services/auth/git_auth_service.h"

namespace korvalen {

GitAuthService::GitAuthService(const PlatformConfig &config, BrowserAuthFlow *browser)
    : m_github(std::make_unique<GithubAuthService>(config, browser))
    , m_bitbucket(std::make_unique<BitbucketAuthService>(config))
    , m_gitlab(std::make_unique<GitlabAuthService>(config))
{
}

GitAuthService::~GitAuthService() = default;

PlatformAuthService &GitAuthService::serviceFor(Platform platform)
{
    switch (platform) {
    case Platform::github:
        return *m_github;
    case Platform::bitbucket:
        return *m_bitbucket;
    case Platform::gitlab:
        return *m_gitlab;
    }
    return *m_github;
}

QCoro::Task<std::optional<Account>> GitAuthService::authenticateAccount(Account account)
{
    PlatformAuthService &service = serviceFor(account.platform);
    co_return co_await service.authenticateAccount(std::move(account));
}

QCoro::Task<bool> GitAuthService::verifyAccount(Account account)
{
    PlatformAuthService &service = serviceFor(account.platform);
    co_return co_await service.verifyAccount(std::move(account));
}

QCoro::Task<std::optional<Account>> GitAuthService::refreshToken(Account account)
{
    PlatformAuthService &service = serviceFor(account.platform);
    co_return co_await service.refreshToken(std::move(account));
}

} // namespace korvalen
