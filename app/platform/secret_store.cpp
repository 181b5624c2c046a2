#include "platform/secret_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace {
QCoro::Task<> finish(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    // Without a keychain the library would keep secrets in a plain settings file; an error
    // lets the caller hold the token in memory instead.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(_service);
    job.setKey(key);
    co_await finish(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw std::runtime_error(job.errorString().toStdString());
    co_return job.textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(_service);
    job.setKey(key);
    job.setTextData(value);
    co_await finish(job);
    if (job.error() != QKeychain::NoError)
        throw std::runtime_error(job.errorString().toStdString());
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(_service);
    job.setKey(key);
    co_await finish(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw std::runtime_error(job.errorString().toStdString());
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    const auto found = _values.constFind(key);
    co_return found == _values.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    _values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    _values.remove(key);
    co_return;
}
