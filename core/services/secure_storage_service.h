#pragma once

#include "core/models/account.h"
#include "core/services/secret_store.h"
#include "core/services/storage_service.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace korvalen {

// The program's store of small settings and credentials, kept by the OS secret store. Also
// holds the signed-in backend user's id, which scopes the stored hosting accounts.
class SecureStorageService : public QObject, public StorageService
{
    Q_OBJECT

public:
    // `hosts` names accounts (see Account::getAccountName) when saving one.
    explicit SecureStorageService(std::unique_ptr<SecretStore> store, QObject *parent = nullptr,
                                  PlatformWebHosts hosts = {});

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<bool> saveString(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // The signed-in user's hosting accounts, in the order saved. Each backend user sees only the
    // accounts connected while signed in: the key is "accounts_<userId>", or "accounts" when
    // nobody is. Throws ModelReadError when the stored list cannot be read.
    QCoro::Task<QList<Account>> getAccounts();
    // Writes the whole list; false when the store refused it.
    QCoro::Task<bool> saveAccounts(QList<Account> accounts);
    // Adds an account, replacing any with the same account name.
    QCoro::Task<bool> saveAccount(Account account);
    [[nodiscard]] QString accountsKey() const;

    // Set from the backend session: the signed-in user's id, none when nobody is signed in.
    [[nodiscard]] std::optional<QString> userId() const { return m_userId; }
    void setUserId(std::optional<QString> userId);

    [[nodiscard]] SecretStore *secretStore() const { return m_store.get(); }

Q_SIGNALS:
    void userIdChanged();

private:
    std::unique_ptr<SecretStore> m_store;
    std::optional<QString> m_userId;
    PlatformWebHosts m_hosts;
};

} // namespace korvalen
