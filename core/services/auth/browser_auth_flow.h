#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace korvalen {

// Opens an address in the user's browser; false when none could be started.
using UrlOpener = std::function<bool(const QUrl &)>;

// The browser half of an OAuth sign-in: opens the authorisation address in the system browser
// and waits for the address the browser is sent back to on the program's own scheme, which the
// operating system hands to the program (see SingleInstance) and the program to deliver().
class BrowserAuthFlow : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::minutes defaultTimeLimit{5};

    explicit BrowserAuthFlow(
        UrlOpener openUrl, std::chrono::milliseconds timeLimit = defaultTimeLimit, QObject *parent = nullptr);
    ~BrowserAuthFlow() override;

    // Answers the full callback address. Throws AuthFailure when the browser cannot be opened,
    // when no callback comes within the time limit, or when the wait is cancelled. A new run
    // abandons one still waiting.
    QCoro::Task<QUrl> run(QUrl authorizeUrl, QString callbackScheme);

    // Hands a callback address to the waiting run; false when none waits for that scheme.
    bool deliver(const QUrl &callback);
    // Abandons the waiting run, if any.
    void cancel();

    [[nodiscard]] bool isWaiting() const;

private:
    class Wait;
    void finishWaiting(const QString &failure);

    UrlOpener m_openUrl;
    std::chrono::milliseconds m_timeLimit;
    std::shared_ptr<Wait> m_wait;
};

} // namespace korvalen
