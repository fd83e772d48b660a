#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

namespace korvalen {

class LiveNotifications;
class NavigationService;
class ParseService;
class UsageAnalytics;

// The sign-in screen: signs in, asks for a password-reset mail, leads to sign-up.
class LoginViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // The screen's one message line, errors and the reset confirmation alike; empty for none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canLogin READ canLogin NOTIFY canLoginChanged)

public:
    struct Services
    {
        NavigationService *navigation = nullptr;
        ParseService *parse = nullptr;
        UsageAnalytics *analytics = nullptr;
        LiveNotifications *notifications = nullptr;
    };

    static constexpr std::chrono::milliseconds analyticsTimeLimit{10'000};

    explicit LoginViewModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }
    [[nodiscard]] QString password() const { return m_password; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool canLogin() const { return !m_email.isEmpty() && !m_password.isEmpty(); }

    void setEmail(const QString &email);
    void setPassword(const QString &password);

    Q_INVOKABLE void login();
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE void navigateToSignup();

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void messageChanged();
    void busyChanged();
    void canLoginChanged();

private:
    QCoro::Task<> runLogin(QString email, QString password);
    QCoro::Task<> runResetPassword(QString email);
    void setMessage(const QString &message);
    void setBusy(bool busy);
    void updateCanLogin(bool before);

    Services m_services;
    QString m_email;
    QString m_password;
    QString m_message;
    bool m_busy = false;
};

} // namespace korvalen
