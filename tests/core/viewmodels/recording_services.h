#pragma once

// Stand-ins for the services a view model drives, writing what was asked of them, in order,
// to one shared log. ParseService is never faked: tests use the real one.

#include "core/services/dialog_service.h"
#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/usage_analytics.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

namespace korvalen::testing {

using namespace Qt::Literals::StringLiterals;

inline QString orNone(const std::optional<QString> &text)
{
    return text.value_or(u"<none>"_s);
}

// Holds a coroutine until open(); open() lets every waiting one go, and those that come later.
class Gate : public QObject
{
    Q_OBJECT

public:
    QCoro::Task<> pass()
    {
        if (!m_open) {
            co_await qCoro(this, &Gate::opened);
        }
    }
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    void close() { m_open = false; }

Q_SIGNALS:
    void opened();

private:
    bool m_open = true;
};

struct RecordingNavigation : NavigationService
{
    explicit RecordingNavigation(QStringList *log)
        : log(log)
    {
    }
    void replace(const QString &route) override
    {
        elapsedAtNavigation = clock.isValid() ? clock.elapsed() : -1;
        *log << u"replace %1"_s.arg(route);
    }
    void clearStackAndShow(const QString &route) override { *log << u"clear and show %1"_s.arg(route); }

    QStringList *log;
    QElapsedTimer clock; // started by a test that measures when navigation happened
    qint64 elapsedAtNavigation = -1;
};

struct RecordingAnalytics : UsageAnalytics
{
    explicit RecordingAnalytics(QStringList *log)
        : log(log)
    {
    }
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> identify(QString userId, std::optional<QString> email, std::optional<QString> displayName) override
    {
        *log << u"identify %1 %2 %3"_s.arg(userId, orNone(email), orNone(displayName));
        co_await identifyGate.pass();
        *log << u"identified"_s;
    }
    void track(const QString &event, const QJsonObject &properties) override
    {
        *log << u"track %1"_s.arg(event);
        lastProperties = properties;
    }
    QCoro::Task<> flush() override { co_return; }
    QCoro::Task<> optIn() override { co_return; }
    QCoro::Task<> optOut() override { co_return; }
    [[nodiscard]] bool isEnabled() const override { return true; }
    [[nodiscard]] QJsonObject displayProperties() const override { return {{u"monitor1Size"_s, u"1600x1000"_s}}; }

    QStringList *log;
    Gate identifyGate;
    QJsonObject lastProperties;
};

struct RecordingNotifications : LiveNotifications
{
    explicit RecordingNotifications(QStringList *log)
        : log(log)
    {
    }
    QCoro::Task<> subscribe() override
    {
        *log << u"subscribe"_s;
        co_return;
    }
    QCoro::Task<> unsubscribe() override
    {
        *log << u"unsubscribe"_s;
        co_return;
    }

    QStringList *log;
};

// Closes each dialog at once, as a user clicking its button would.
struct RecordingDialogs : DialogService
{
    explicit RecordingDialogs(QStringList *log)
        : log(log)
    {
    }
    QCoro::Task<> showMessageDialog(QString title, QString message, QString buttonText) override
    {
        *log << u"dialog %1 | %2 | %3"_s.arg(title, message, buttonText);
        co_return;
    }
    // The account dialogs are cancelled, unless a test gives the account the add dialog ends with.
    QCoro::Task<std::optional<Account>> showAddAccountDialog(std::optional<Platform> initialPlatform) override
    {
        *log << u"add account dialog %1"_s.arg(initialPlatform ? enumName(*initialPlatform) : u"<none>"_s);
        co_return std::exchange(addedAccount, std::nullopt);
    }
    QCoro::Task<std::optional<Account>> showUpdateTokenDialog(Account account) override
    {
        *log << u"update token dialog %1"_s.arg(account.email);
        co_return std::nullopt;
    }

    QStringList *log;
    std::optional<Account> addedAccount;
};

} // namespace korvalen::testing
