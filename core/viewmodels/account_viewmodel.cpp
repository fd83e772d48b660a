#include "core/viewmodels/account_viewmodel.h"

#include "core/services/dialog_service.h"
#include "core/services/parse_service.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/token_usage_format.h"
#include "core/viewmodels/sign_out.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QPointer>

#include <stdexcept>

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

AccountViewModel::AccountViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

QString AccountViewModel::username() const
{
    return optionalText(m_user, u"displayName"_s).value_or(QString());
}

QString AccountViewModel::email() const
{
    return optionalText(m_user, u"email"_s).value_or(QString());
}

QString AccountViewModel::avatarUrl() const
{
    return m_user.value(u"avatarFile"_s).toObject().value("url"_L1).toString();
}

QString AccountViewModel::weeklyUsageText() const
{
    return formatTokenCount(m_weeklyTokenUsage);
}

void AccountViewModel::initialize()
{
    runInitialize();
}

void AccountViewModel::loadUser()
{
    runLoadUser();
}

void AccountViewModel::loadAccounts()
{
    runLoadAccounts();
}

void AccountViewModel::deleteAccount(int row)
{
    runDeleteAccount(row);
}

void AccountViewModel::addAccount()
{
    runAddAccount();
}

void AccountViewModel::logout()
{
    if (!m_busy) {
        runLogout();
    }
}

QCoro::Task<> AccountViewModel::fetchUser()
{
    const QPointer<AccountViewModel> self(this);
    ParseService *parse = m_services.parse;
    if (parse->currentUser().isNull()) {
        setUser({});
        co_return;
    }
    const auto fetched = co_await parse->client()->fetchCurrentUser();
    if (!fetched) {
        throw std::runtime_error(fetched.error().message.toStdString());
    }
    if (!self) {
        co_return;
    }
    setUser(fetched.value());
}

QCoro::Task<> AccountViewModel::runInitialize()
{
    const QPointer<AccountViewModel> self(this);
    const Services services = m_services;
    setBusy(true);
    setError({});
    try {
        QList<Account> accounts = co_await services.storage->getAccounts();
        if (!self) {
            co_return;
        }
        m_accounts.setAccounts(std::move(accounts));
        co_await fetchUser();
        if (!self) {
            co_return;
        }
        if (hasUser()) {
            const qint64 usage = co_await services.parse->getWeeklyTokenUsage();
            if (!self) {
                co_return;
            }
            m_weeklyTokenUsage = usage;
            Q_EMIT weeklyTokenUsageChanged();
        }
    } catch (const std::exception &e) {
        qCWarning(lcViewModels) << "Loading the account screen failed:" << e.what();
        if (self) {
            setError(QString::fromStdString(e.what()));
        }
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AccountViewModel::runLoadUser()
{
    const QPointer<AccountViewModel> self(this);
    setBusy(true);
    setError({});
    try {
        co_await fetchUser();
    } catch (const std::exception &e) {
        qCWarning(lcViewModels) << "Reloading the profile failed:" << e.what();
        if (self) {
            setError(QString::fromStdString(e.what()));
        }
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AccountViewModel::runLoadAccounts()
{
    const QPointer<AccountViewModel> self(this);
    try {
        QList<Account> accounts = co_await m_services.storage->getAccounts();
        if (self) {
            m_accounts.setAccounts(std::move(accounts));
        }
    } catch (const std::exception &e) {
        qCWarning(lcViewModels) << "Reading the stored accounts failed:" << e.what();
        if (self) {
            setError(QString::fromStdString(e.what()));
        }
    }
}

QCoro::Task<> AccountViewModel::runDeleteAccount(int row)
{
    if (row < 0 || row >= m_accounts.count()) {
        co_return;
    }
    const QPointer<AccountViewModel> self(this);
    QList<Account> remaining = m_accounts.accounts();
    remaining.removeAt(row);
    m_accounts.setAccounts(remaining);
    const bool saved = co_await m_services.storage->saveAccounts(remaining);
    if (!saved) {
        // The store still has it: show what is really stored rather than a list that lies.
        qCWarning(lcViewModels) << "Deleting an account failed: the secure store refused the change";
        if (self) {
            setError(u"Failed to delete the account"_s);
            runLoadAccounts();
        }
    }
}

QCoro::Task<> AccountViewModel::runAddAccount()
{
    const QPointer<AccountViewModel> self(this);
    const std::optional<Account> added = co_await m_services.dialogs->showAddAccountDialog(std::nullopt);
    if (added && self) {
        co_await runLoadAccounts();
    }
}

QCoro::Task<> AccountViewModel::runLogout()
{
    const QPointer<AccountViewModel> self(this);
    const Services services = m_services;
    setBusy(true);
    co_await signOut(services.notifications, services.parse, services.navigation);
    if (self) {
        setBusy(false);
    }
}

void AccountViewModel::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void AccountViewModel::setError(const QString &error)
{
    if (m_error != error) {
        m_error = error;
        Q_EMIT errorChanged();
    }
}

void AccountViewModel::setUser(const parse::ParseObject &user)
{
    m_user = user;
    Q_EMIT userChanged();
}

} // namespace korvalen
