#include "core/services/secure_storage_service.h"

#include "core/models/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace korvalen {

SecureStorageService::SecureStorageService(std::unique_ptr<SecretStore> store, QObject *parent, PlatformWebHosts hosts)
    : QObject(parent)
    , m_store(std::move(store))
    , m_hosts(std::move(hosts))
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

QString SecureStorageService::accountsKey() const
{
    return m_userId ? u"accounts_"_s + *m_userId : u"accounts"_s;
}

QCoro::Task<QList<Account>> SecureStorageService::getAccounts()
{
    const std::optional<QString> stored = co_await getString(accountsKey());
    QList<Account> accounts;
    if (!stored || stored->isEmpty()) {
        co_return accounts;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw ModelReadError("The stored accounts are not a JSON array.");
    }
    for (const QJsonValue &item : document.array()) {
        accounts.append(Account::fromJson(item.toObject()));
    }
    co_return accounts;
}

QCoro::Task<bool> SecureStorageService::saveAccounts(QList<Account> accounts)
{
    QJsonArray array;
    for (const Account &account : std::as_const(accounts)) {
        array.append(account.toJson());
    }
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    co_return co_await saveString(accountsKey(), text);
}

QCoro::Task<bool> SecureStorageService::saveAccount(Account account)
{
    QList<Account> accounts = co_await getAccounts();
    const QString name = account.getAccountName(m_hosts);
    accounts.removeIf([&](const Account &stored) { return stored.getAccountName(m_hosts) == name; });
    accounts.append(std::move(account));
    co_return co_await saveAccounts(std::move(accounts));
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
