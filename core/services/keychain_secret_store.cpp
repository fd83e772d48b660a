#include "core/services/keychain_secret_store.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

#include <memory>

namespace korvalen {

namespace {

Q_LOGGING_CATEGORY(lcStorage, "korvalen.storage", QtInfoMsg)

// Runs a prepared job to its end. The job is owned here, not auto-deleted, so its error can be
// read after `finished`; the listener is connected before start() in case a backend finishes
// synchronously.
QCoro::Task<> run(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    const auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        qCWarning(lcStorage) << "Reading" << key << "from the secret store failed:" << job->errorString();
        co_return std::nullopt;
    }
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value)
{
    const auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcStorage) << "Writing" << key << "to the secret store failed:" << job->errorString();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    const auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    co_await run(job.get());
    // Removing what is not there leaves the store as asked.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qCWarning(lcStorage) << "Removing" << key << "from the secret store failed:" << job->errorString();
        co_return false;
    }
    co_return true;
}

} // namespace korvalen
