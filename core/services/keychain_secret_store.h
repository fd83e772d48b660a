#pragma once

#include "core/services/secret_store.h"

namespace korvalen {

// The OS secret store through qtkeychain: Windows Credential Manager, the freedesktop Secret
// Service, the macOS Keychain. Never falls back to a plain file.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Korvalen"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};

} // namespace korvalen
