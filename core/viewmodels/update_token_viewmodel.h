#pragma once

#include "core/models/account.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace korvalen {

class GitAuthService;
class SecureStorageService;

// The Update API Token dialog: a new token for a Bitbucket account whose token stopped working.
// The dialog closes when `finished` is emitted.
class UpdateTokenViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    struct Services
    {
        GitAuthService *auth = nullptr;
        SecureStorageService *storage = nullptr;
    };

    explicit UpdateTokenViewModel(Services services, QObject *parent = nullptr);

    // The account whose token is renewed; its other fields are kept.
    void setAccount(Account account);
    [[nodiscard]] QString email() const { return m_account.email; }
    [[nodiscard]] QString token() const { return m_token; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool busy() const { return m_busy; }
    void setToken(const QString &token);

    [[nodiscard]] std::optional<Account> savedAccount() const { return m_saved; }

    Q_INVOKABLE void submit();
    // The dialog goes without an account; a check still running is not saved.
    Q_INVOKABLE void cancel() { m_cancelled = true; }

Q_SIGNALS:
    void accountChanged();
    void tokenChanged();
    void errorChanged();
    void busyChanged();
    void finished();

private:
    QCoro::Task<> runSubmit(Account candidate);
    void setError(const QString &error);
    void setBusy(bool busy);

    Services m_services;
    Account m_account;
    QString m_token;
    QString m_error;
    bool m_busy = false;
    bool m_cancelled = false;
    std::optional<Account> m_saved;
};

} // namespace korvalen
