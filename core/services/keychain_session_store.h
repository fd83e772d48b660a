#pragma once

#include "core/parse/session_store.h"

#include <QString>

namespace korvalen {

class SecretStore;

// Keeps the signed-in backend user, session token included, in the secret store: the token is
// a credential and never goes to a plain file.
class KeychainSessionStore : public parse::SessionStore
{
public:
    // `store` is not owned and must outlive this object.
    explicit KeychainSessionStore(SecretStore *store, QString key = QStringLiteral("parse_session_user"));

    QCoro::Task<std::optional<QJsonObject>> load() override;
    QCoro::Task<bool> save(QJsonObject user) override;
    QCoro::Task<bool> clear() override;

private:
    SecretStore *m_store;
    QString m_key;
};

} // namespace korvalen
