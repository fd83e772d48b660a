#include "core/viewmodels/add_account_viewmodel.h"

#include "core/services/auth/git_auth_service.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QPointer>

namespace korvalen {

AddAccountViewModel::AddAccountViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

void AddAccountViewModel::setPlatform(int platform)
{
    if (platform < 0 || platform > static_cast<int>(Platform::gitlab) || platform == this->platform()) {
        return;
    }
    m_platform = static_cast<Platform>(platform);
    Q_EMIT platformChanged();
}

void AddAccountViewModel::setInitialPlatform(std::optional<Platform> platform)
{
    setPlatform(static_cast<int>(platform.value_or(Platform::github)));
}

void AddAccountViewModel::setIdentity(const QString &identity)
{
    if (m_identity == identity) {
        return;
    }
    m_identity = identity;
    Q_EMIT identityChanged();
}

void AddAccountViewModel::setToken(const QString &token)
{
    if (m_token == token) {
        return;
    }
    m_token = token;
    Q_EMIT tokenChanged();
}

Account AddAccountViewModel::partialAccount() const
{
    // The texts go as typed: a platform may well refuse a stray space, and says so.
    switch (m_platform) {
    case Platform::github:
        return Account::createGithubAccount(m_identity);
    case Platform::bitbucket:
        return Account::createBitbucketAccount(m_token, m_identity);
    case Platform::gitlab:
        return Account::createGitlabAccount(m_token);
    }
    return Account::createGithubAccount(m_identity);
}

void AddAccountViewModel::authenticate()
{
    if (m_busy) {
        return;
    }
    m_cancelled = false;
    runAuthenticate(partialAccount());
}

QCoro::Task<> AddAccountViewModel::runAuthenticate(Account partial)
{
    const QPointer<AddAccountViewModel> self(this);
    const Services services = m_services;
    setError({});
    setBusy(true);
    try {
        const std::optional<Account> account = co_await services.auth->authenticateAccount(partial);
        if (!self) {
            co_return;
        }
        if (m_cancelled) {
            setBusy(false);
            co_return;
        }
        if (!account) {
            setError(tr("Authentication failed."));
            setBusy(false);
            co_return;
        }
        const bool stored = co_await services.storage->saveAccount(*account);
        if (!self) {
            co_return;
        }
        if (!stored) {
            qCWarning(lcViewModels) << "The new account could not be written to the secure store";
        }
        m_saved = account;
        setBusy(false);
        Q_EMIT finished();
    } catch (const std::exception &e) {
        if (self && m_cancelled) {
            setBusy(false);
        } else if (self) {
            setError(tr("Authentication error: %1").arg(QString::fromUtf8(e.what())));
            setBusy(false);
        }
    }
}

void AddAccountViewModel::cancel()
{
    m_cancelled = true;
    if (m_busy && m_services.browser) {
        m_services.browser->cancel();
    }
}

void AddAccountViewModel::openBitbucketTokenPage()
{
    if (m_services.openUrl) {
        m_services.openUrl(m_services.bitbucketTokenPage);
    }
}

void AddAccountViewModel::openGitlabTokenPage()
{
    if (m_services.openUrl) {
        m_services.openUrl(m_services.gitlabTokenPage);
    }
}

void AddAccountViewModel::setError(const QString &error)
{
    if (m_error == error) {
        return;
    }
    m_error = error;
    Q_EMIT errorChanged();
}

void AddAccountViewModel::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace korvalen
