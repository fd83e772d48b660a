#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace korvalen {

class LiveNotifications;
class NavigationService;
class ParseService;

// The home window as far as it goes for now: who is signed in, and signing out.
class HomeViewModel : public QObject
{
    Q_OBJECT
    // The user's display name, else the user name.
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    struct Services
    {
        NavigationService *navigation = nullptr;
        ParseService *parse = nullptr;
        LiveNotifications *notifications = nullptr;
    };

    explicit HomeViewModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] QString userName() const { return m_userName; }
    [[nodiscard]] bool busy() const { return m_busy; }

    // Stops the notifications, ends the session and shows the sign-in screen alone.
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void userNameChanged();
    void busyChanged();

private:
    QCoro::Task<> runSignOut();
    void updateUserName();
    void setBusy(bool busy);

    Services m_services;
    QString m_userName;
    bool m_busy = false;
};

} // namespace korvalen
