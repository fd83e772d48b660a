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

// The start-up screen: restores the stored session and routes to the sign-in screen or the home
// window. A step that fails or does not answer in time shows what failed, with a way to retry.
class StartupViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    struct Services
    {
        NavigationService *navigation = nullptr;
        ParseService *parse = nullptr;
        LiveNotifications *notifications = nullptr;
        UsageAnalytics *analytics = nullptr;
    };

    static constexpr std::chrono::milliseconds minimumDisplayTime{500};
    static constexpr std::chrono::milliseconds defaultStepTimeLimit{20'000};

    explicit StartupViewModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }

    // How long each backend step may take before the start-up counts as failed.
    void setStepTimeLimit(std::chrono::milliseconds limit) { m_stepTimeLimit = limit; }

    // Starts the start-up logic unless it is already running; also the screen's "Retry".
    Q_INVOKABLE void runStartupLogic();

Q_SIGNALS:
    void busyChanged();
    void errorChanged();

private:
    QCoro::Task<> run();
    void setBusy(bool busy);
    void setError(const QString &error);

    Services m_services;
    std::chrono::milliseconds m_stepTimeLimit = defaultStepTimeLimit;
    bool m_busy = false;
    QString m_error;
};

} // namespace korvalen
