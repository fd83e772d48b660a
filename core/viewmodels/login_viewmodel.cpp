#include "core/viewmodels/login_viewmodel.h"

#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/services/usage_analytics.h"
#include "core/viewmodels/async_helpers.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QPointer>

namespace korvalen {

LoginViewModel::LoginViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

void LoginViewModel::setEmail(const QString &email)
{
    if (m_email == email) {
        return;
    }
    const bool could = canLogin();
    m_email = email;
    Q_EMIT emailChanged();
    updateCanLogin(could);
}

void LoginViewModel::setPassword(const QString &password)
{
    if (m_password == password) {
        return;
    }
    const bool could = canLogin();
    m_password = password;
    Q_EMIT passwordChanged();
    updateCanLogin(could);
}

void LoginViewModel::login()
{
    if (!canLogin() || m_busy) {
        return;
    }
    runLogin(m_email, m_password);
}

QCoro::Task<> LoginViewModel::runLogin(QString email, QString password)
{
    const QPointer<LoginViewModel> self(this);
    const Services services = m_services;
    setBusy(true);
    setMessage({});
    try {
        // ParseService trims and lower-cases the address, as the server keeps it.
        const bool signedIn = co_await services.parse->login(email, password);
        if (!self) {
            co_return;
        }
        if (!signedIn) {
            setMessage(tr("Invalid email or password"));
            setBusy(false);
            co_return;
        }
        const parse::ParseObject user = services.parse->currentUser();
        if (!user.isNull()) {
            // A silent analytics service must not keep a signed-in user waiting.
            const bool identified = co_await awaitWithin(
                services.analytics->identify(user.objectId(), optionalText(user, QStringLiteral("email")),
                    optionalText(user, QStringLiteral("displayName"))),
                analyticsTimeLimit);
            if (!identified) {
                qCWarning(lcViewModels) << "Sign-in: analytics identification did not finish in time";
            }
            if (!self) {
                co_return;
            }
        }
        services.analytics->track(QStringLiteral("User Logged In"));
        // Unlike the start-up alone, every sign-in opens the live notifications, so signing
        // out and in again within one run keeps them coming.
        runDetached(services.notifications->subscribe(), QStringLiteral("Subscribing to notifications"));
        setBusy(false);
        services.navigation->replace(routes::home.toString());
    } catch (const std::exception &e) {
        if (self) {
            setMessage(tr("Login failed: %1").arg(QString::fromUtf8(e.what())));
            setBusy(false);
        }
    }
}

void LoginViewModel::resetPassword()
{
    if (m_busy) {
        return;
    }
    if (m_email.trimmed().isEmpty()) {
        setMessage(tr("Please enter your email address"));
        return;
    }
    runResetPassword(m_email);
}

QCoro::Task<> LoginViewModel::runResetPassword(QString email)
{
    const QPointer<LoginViewModel> self(this);
    const Services services = m_services;
    setBusy(true);
    setMessage({});
    try {
        co_await services.parse->resetPassword(email);
        if (self) {
            setMessage(tr("Password reset email sent"));
        }
    } catch (const std::exception &e) {
        if (self) {
            setMessage(tr("Reset failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (self) {
        setBusy(false);
    }
}

void LoginViewModel::navigateToSignup()
{
    m_services.navigation->replace(routes::signup.toString());
}

void LoginViewModel::setMessage(const QString &message)
{
    if (m_message == message) {
        return;
    }
    m_message = message;
    Q_EMIT messageChanged();
}

void LoginViewModel::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

void LoginViewModel::updateCanLogin(bool before)
{
    if (canLogin() != before) {
        Q_EMIT canLoginChanged();
    }
}

} // namespace korvalen
