#pragma once

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>

namespace korvalen {

// The OS secret store (Windows Credential Manager, the freedesktop Secret Service, Keychain),
// reached through qtkeychain; an in-memory one stands in where there is none (tests).
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0; // none when absent or unreadable
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

class MemorySecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = m_values.find(key);
        co_return it == m_values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        m_values[key] = value;
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        m_values.erase(key);
        co_return true;
    }

private:
    std::map<QString, QString> m_values;
};

} // namespace korvalen
