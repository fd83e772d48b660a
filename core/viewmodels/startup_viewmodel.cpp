#include "core/viewmodels/startup_viewmodel.h"

#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/services/usage_analytics.h"
#include "core/viewmodels/async_helpers.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QPointer>

namespace korvalen {

StartupViewModel::StartupViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

void StartupViewModel::runStartupLogic()
{
    if (m_busy) {
        return;
    }
    run();
}

QCoro::Task<> StartupViewModel::run()
{
    // The services outlive this view model, which goes with its screen, possibly mid-way.
    const QPointer<StartupViewModel> self(this);
    const Services services = m_services;
    const std::chrono::milliseconds limit = m_stepTimeLimit;
    const auto fail = [&self](const QString &what) {
        if (self) {
            self->setError(what);
            self->setBusy(false);
        }
    };

    setError({});
    setBusy(true);
    try {
        // Repeats the entry sequence's configuration on purpose; it is idempotent.
        if (!co_await awaitWithin(services.parse->initialize(), limit)) {
            qCWarning(lcViewModels) << "Start-up: configuring the backend client did not finish in time";
            fail(tr("Setting up the connection to the server took too long."));
            co_return;
        }
        co_await sleepAtLeast(minimumDisplayTime);
        if (!self) {
            co_return;
        }

        const std::optional<bool> signedIn = co_await awaitWithin(services.parse->userLoggedIn(), limit);
        if (!self) {
            co_return;
        }
        if (!signedIn) {
            qCWarning(lcViewModels) << "Start-up: restoring the stored session did not finish in time";
            fail(tr("Reading your saved sign-in took too long."));
            co_return;
        }
        if (!*signedIn) {
            setBusy(false);
            services.navigation->replace(routes::login.toString());
            co_return;
        }

        const parse::ParseObject user = services.parse->currentUser();
        if (!user.isNull()) {
            // Analytics never keep a user out: a failure or a silent service is only logged.
            try {
                const bool identified = co_await awaitWithin(
                    services.analytics->identify(user.objectId(), optionalText(user, QStringLiteral("email")),
                        optionalText(user, QStringLiteral("displayName"))),
                    limit);
                if (!identified) {
                    qCWarning(lcViewModels) << "Start-up: analytics identification did not finish in time";
                }
            } catch (const std::exception &e) {
                qCWarning(lcViewModels) << "Start-up: analytics identification failed:" << e.what();
            }
            if (!self) {
                co_return;
            }
        }
        services.analytics->track(QStringLiteral("App Opened"), services.analytics->displayProperties());
        runDetached(services.notifications->subscribe(), QStringLiteral("Subscribing to notifications"));
        setBusy(false);
        services.navigation->replace(routes::home.toString());
    } catch (const std::exception &e) {
        qCWarning(lcViewModels) << "Start-up failed:" << e.what();
        fail(tr("The start-up failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void StartupViewModel::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

void StartupViewModel::setError(const QString &error)
{
    if (m_error == error) {
        return;
    }
    m_error = error;
    Q_EMIT errorChanged();
}

} // namespace korvalen
