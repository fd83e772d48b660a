#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace korvalen {

class DialogService;
class NavigationService;
class ParseService;
class UsageAnalytics;

// The sign-up screen: creates the account, then returns to sign-in; never signs in.
class SignupViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    // The screen's error line; empty for none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canSignup READ canSignup NOTIFY canSignupChanged)

public:
    struct Services
    {
        NavigationService *navigation = nullptr;
        DialogService *dialogs = nullptr;
        ParseService *parse = nullptr;
        UsageAnalytics *analytics = nullptr;
    };

    explicit SignupViewModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] QString displayName() const { return m_displayName; }
    [[nodiscard]] QString email() const { return m_email; }
    [[nodiscard]] QString password() const { return m_password; }
    [[nodiscard]] QString confirmPassword() const { return m_confirmPassword; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool canSignup() const;

    void setDisplayName(const QString &displayName);
    void setEmail(const QString &email);
    void setPassword(const QString &password);
    void setConfirmPassword(const QString &confirmPassword);

    // The message of the first password rule that `password` breaks; none when it keeps them all.
    static std::optional<QString> validatePassword(const QString &password);

    Q_INVOKABLE void signup();
    Q_INVOKABLE void navigateToLogin();

Q_SIGNALS:
    void displayNameChanged();
    void emailChanged();
    void passwordChanged();
    void confirmPasswordChanged();
    void messageChanged();
    void busyChanged();
    void canSignupChanged();

private:
    QCoro::Task<> runSignup(QString email, QString password, QString displayName);
    bool setField(QString &field, const QString &value);
    void setMessage(const QString &message);
    void setBusy(bool busy);

    Services m_services;
    QString m_displayName;
    QString m_email;
    QString m_password;
    QString m_confirmPassword;
    QString m_message;
    bool m_busy = false;
};

} // namespace korvalen
