#include "core/services/auth/browser_auth_flow.h"

#include "core/services/auth/auth_errors.h"
#include "core/services/auth/auth_logging.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace korvalen {

// One run's wait: ends once, with a callback address or with a failure.
class BrowserAuthFlow::Wait : public QObject
{
    Q_OBJECT

public:
    explicit Wait(QString scheme)
        : scheme(std::move(scheme))
    {
        timer.setSingleShot(true);
    }

    void finish(std::optional<QUrl> url, QString failureText)
    {
        if (done) {
            return;
        }
        done = true;
        timer.stop();
        callback = std::move(url);
        failure = std::move(failureText);
        Q_EMIT finished();
    }

    QString scheme;
    QTimer timer;
    bool done = false;
    std::optional<QUrl> callback;
    QString failure;

Q_SIGNALS:
    void finished();
};

BrowserAuthFlow::BrowserAuthFlow(UrlOpener openUrl, std::chrono::milliseconds timeLimit, QObject *parent)
    : QObject(parent)
    , m_openUrl(std::move(openUrl))
    , m_timeLimit(timeLimit)
{
}

BrowserAuthFlow::~BrowserAuthFlow()
{
    // A run suspended on a wait that never ends would never be freed.
    finishWaiting(u"Sign-in was cancelled."_s);
}

QCoro::Task<QUrl> BrowserAuthFlow::run(QUrl authorizeUrl, QString callbackScheme)
{
    const QPointer<BrowserAuthFlow> self(this);
    finishWaiting(u"Sign-in was cancelled: another sign-in started."_s);
    const auto wait = std::make_shared<Wait>(callbackScheme);
    m_wait = wait;
    // Listening before anything can end the wait; the listener is always awaited, as QCoro
    // delivers the signal queued and a listener left suspended would never be freed.
    auto finished = qCoro(wait.get(), &Wait::finished);
    connect(&wait->timer, &QTimer::timeout, wait.get(), [raw = wait.get()] {
        qCWarning(lcAuth) << "No sign-in callback arrived within the time limit";
        raw->finish(std::nullopt, u"Sign-in timed out: no answer came back from the browser."_s);
    });
    wait->timer.start(m_timeLimit);
    if (!m_openUrl || !m_openUrl(authorizeUrl)) {
        qCWarning(lcAuth) << "The browser could not be opened for the sign-in";
        wait->finish(std::nullopt, u"The browser could not be opened."_s);
    }
    co_await std::move(finished);

    if (self && m_wait == wait) {
        m_wait.reset();
    }
    if (!wait->callback) {
        throw AuthFailure(wait->failure);
    }
    const QUrl callback = *wait->callback;
    co_return callback;
}

bool BrowserAuthFlow::deliver(const QUrl &callback)
{
    if (!m_wait || m_wait->done || callback.scheme().compare(m_wait->scheme, Qt::CaseInsensitive) != 0) {
        qCInfo(lcAuth) << "A sign-in callback arrived with no sign-in waiting for it";
        return false;
    }
    m_wait->finish(callback, {});
    return true;
}

void BrowserAuthFlow::cancel()
{
    finishWaiting(u"Sign-in was cancelled."_s);
}

bool BrowserAuthFlow::isWaiting() const
{
    return m_wait && !m_wait->done;
}

void BrowserAuthFlow::finishWaiting(const QString &failure)
{
    if (const auto wait = std::exchange(m_wait, nullptr)) {
        wait->finish(std::nullopt, failure);
    }
}

} // namespace korvalen

#include "browser_auth_flow.moc"
