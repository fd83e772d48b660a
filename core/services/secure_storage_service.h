#pragma once

#include "core/services/secret_store.h"
#include "core/services/storage_service.h"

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
    explicit SecureStorageService(std::unique_ptr<SecretStore> store, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<bool> saveString(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    [[nodiscard]] std::optional<QString> userId() const { return m_userId; }
    void setUserId(std::optional<QString> userId);

    [[nodiscard]] SecretStore *secretStore() const { return m_store.get(); }

Q_SIGNALS:
    void userIdChanged();

private:
    std::unique_ptr<SecretStore> m_store;
    std::optional<QString> m_userId;
};

} // namespace korvalen
