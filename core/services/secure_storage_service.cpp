#include "core/services/secure_storage_service.h"

namespace korvalen {

SecureStorageService::SecureStorageService(std::unique_ptr<SecretStore> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{
}

QCoro::Task<std::optional<QString>> SecureStorageService::getString(QString key)
{
    co_return co_await m_store->read(std::move(key));
}

QCoro::Task<bool> SecureStorageService::saveString(QString key, QString value)
{
    co_return co_await m_store->write(std::move(key), std::move(value));
}

QCoro::Task<bool> SecureStorageService::remove(QString key)
{
    co_return co_await m_store->remove(std::move(key));
}

void SecureStorageService::setUserId(std::optional<QString> userId)
{
    if (m_userId == userId) {
        return;
    }
    m_userId = std::move(userId);
    Q_EMIT userIdChanged();
}

} // namespace korvalen
