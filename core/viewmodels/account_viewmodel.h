#pragma once

#include "core/parse/parse_object.h"
#include "core/viewmodels/account_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace korvalen {

class DialogService;
class LiveNotifications;
class NavigationService;
class ParseService;
class SecureStorageService;

// The account screen: the hosting accounts on this computer, the backend profile, sign-out and
// this week's token usage.
class AccountViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(AccountListModel *accounts READ accounts CONSTANT)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString username READ username NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
    Q_PROPERTY(qint64 weeklyTokenUsage READ weeklyTokenUsage NOTIFY weeklyTokenUsageChanged)
    Q_PROPERTY(QString weeklyUsageText READ weeklyUsageText NOTIFY weeklyTokenUsageChanged)

public:
    struct Services
    {
        ParseService *parse = nullptr;
        SecureStorageService *storage = nullptr;
        LiveNotifications *notifications = nullptr;
        NavigationService *navigation = nullptr;
        DialogService *dialogs = nullptr;
    };

    explicit AccountViewModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] AccountListModel *accounts() { return &m_accounts; }
    [[nodiscard]] bool hasUser() const { return !m_user.isNull(); }
    [[nodiscard]] QString username() const; // the display name, "" when none
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString avatarUrl() const; // "" when there is no picture
    [[nodiscard]] qint64 weeklyTokenUsage() const { return m_weeklyTokenUsage; }
    [[nodiscard]] QString weeklyUsageText() const;

    // The first load, and "Retry".
    Q_INVOKABLE void initialize();
    // After the profile was edited.
    Q_INVOKABLE void loadUser();
    Q_INVOKABLE void loadAccounts();
    // Removes the account of that row from the secure store at once.
    Q_INVOKABLE void deleteAccount(int row);
    // Opens the add-account dialog; a connected account joins the list.
    Q_INVOKABLE void addAccount();
    Q_INVOKABLE void logout();

    QCoro::Task<> runInitialize();
    QCoro::Task<> runLoadUser();
    QCoro::Task<> runLoadAccounts();
    QCoro::Task<> runDeleteAccount(int row);
    QCoro::Task<> runAddAccount();
    QCoro::Task<> runLogout();

Q_SIGNALS:
    void busyChanged();
    void errorChanged();
    void userChanged();
    void weeklyTokenUsageChanged();

private:
    QCoro::Task<> fetchUser(); // throws on failure
    void setBusy(bool busy);
    void setError(const QString &error);
    void setUser(const parse::ParseObject &user);

    Services m_services;
    AccountListModel m_accounts;
    parse::ParseObject m_user;
    qint64 m_weeklyTokenUsage = 0;
    bool m_busy = false;
    QString m_error;
};

} // namespace korvalen
