#include "core/viewmodels/update_token_viewmodel.h"

#include "core/services/auth/git_auth_service.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QPointer>

namespace korvalen {

UpdateTokenViewModel::UpdateTokenViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

void UpdateTokenViewModel::setAccount(Account account)
{
    m_account = std::move(account);
    Q_EMIT accountChanged();
}

void UpdateTokenViewModel::setToken(const QString &token)
{
    if (m_token == token) {
        return;
    }
    m_token = token;
    Q_EMIT tokenChanged();
}

void UpdateTokenViewModel::submit()
{
    if (m_busy) {
        return;
    }
    const QString token = m_token.trimmed();
    if (token.isEmpty()) {
        setError(tr("Please enter an API token."));
        return;
    }
    Account candidate = m_account;
    candidate.token = token;
    m_cancelled = false;
    runSubmit(std::move(candidate));
}

QCoro::Task<> UpdateTokenViewModel::runSubmit(Account candidate)
{
    const QPointer<UpdateTokenViewModel> self(this);
    const Services services = m_services;
    setError({});
    setBusy(true);
    try {
        const std::optional<Account> account = co_await services.auth->authenticateAccount(candidate);
        if (!self) {
            co_return;
        }
        if (m_cancelled) {
            setBusy(false);
            co_return;
        }
        if (!account) {
            setError(tr("Invalid API token. Please check and try again."));
            setBusy(false);
            co_return;
        }
        const bool stored = co_await services.storage->saveAccount(*account);
        if (!self) {
            co_return;
        }
        if (!stored) {
            qCWarning(lcViewModels) << "The renewed account could not be written to the secure store";
        }
        m_saved = account;
        setBusy(false);
        Q_EMIT finished();
    } catch (const std::exception &e) {
        if (self && m_cancelled) {
            setBusy(false);
        } else if (self) {
            setError(tr("Verification error: %1").arg(QString::fromUtf8(e.what())));
            setBusy(false);
        }
    }
}

void UpdateTokenViewModel::setError(const QString &error)
{
    if (m_error == error) {
        return;
    }
    m_error = error;
    Q_EMIT errorChanged();
}

void UpdateTokenViewModel::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace korvalen
