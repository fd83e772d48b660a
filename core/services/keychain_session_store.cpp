#include "core/services/keychain_session_store.h"

#include "core/services/secret_store.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace korvalen {

namespace {
Q_LOGGING_CATEGORY(lcStorage, "korvalen.storage", QtInfoMsg)
} // namespace

KeychainSessionStore::KeychainSessionStore(SecretStore *store, QString key)
    : m_store(store)
    , m_key(std::move(key))
{
}

QCoro::Task<std::optional<QJsonObject>> KeychainSessionStore::load()
{
    const std::optional<QString> stored = co_await m_store->read(m_key);
    if (!stored) {
        co_return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (!document.isObject()) {
        // The text itself is never logged: it holds the session token.
        qCWarning(lcStorage) << "The stored session is not a JSON object (" << error.errorString() << "); ignored";
        co_return std::nullopt;
    }
    co_return document.object();
}

QCoro::Task<bool> KeychainSessionStore::save(QJsonObject user)
{
    const QString text = QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact));
    co_return co_await m_store->write(m_key, text);
}

QCoro::Task<bool> KeychainSessionStore::clear()
{
    co_return co_await m_store->remove(m_key);
}

} // namespace korvalen
