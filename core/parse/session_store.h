#pragma once

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

namespace korvalen::parse {

// Where the client keeps the signed-in user, session token included, between runs. The token
// is a credential, so the app's store is the OS secret store; tests use an in-memory one.
class SessionStore
{
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QJsonObject>> load() = 0;
    virtual QCoro::Task<bool> save(QJsonObject user) = 0;
    virtual QCoro::Task<bool> clear() = 0;
};

class MemorySessionStore : public SessionStore
{
public:
    QCoro::Task<std::optional<QJsonObject>> load() override
    {
        // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the store.
        std::optional<QJsonObject> user = m_user;
        co_return user;
    }
    QCoro::Task<bool> save(QJsonObject user) override
    {
        m_user = std::move(user);
        co_return true;
    }
    QCoro::Task<bool> clear() override
    {
        m_user.reset();
        co_return true;
    }

private:
    std::optional<QJsonObject> m_user;
};

} // namespace korvalen::parse
