#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvalen {

// Usage analytics as the screens see them: who is using the program and what they did.
class UsageAnalytics
{
public:
    virtual ~UsageAnalytics() = default;

    virtual QCoro::Task<> initialize() = 0;
    // Later events are recorded under `userId`; the e-mail and name go to the user's profile.
    virtual QCoro::Task<> identify(
        QString userId, std::optional<QString> email, std::optional<QString> displayName) = 0;
    // Queues an event; never waits for the network.
    virtual void track(const QString &event, const QJsonObject &properties = {}) = 0;
    // Sends the queued events now.
    virtual QCoro::Task<> flush() = 0;
    // The user's choice in the settings; it is kept for later runs.
    virtual QCoro::Task<> optIn() = 0;
    virtual QCoro::Task<> optOut() = 0;
    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Sizes and pixel ratios of the connected monitors, sent with "App Opened".
    [[nodiscard]] virtual QJsonObject displayProperties() const = 0;
};

} // namespace korvalen
