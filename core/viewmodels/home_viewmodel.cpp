#include "core/viewmodels/home_viewmodel.h"

#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/viewmodels/sign_out.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QPointer>

namespace korvalen {

HomeViewModel::HomeViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    connect(m_services.parse, &ParseService::currentUserChanged, this, &HomeViewModel::updateUserName);
    updateUserName();
}

void HomeViewModel::updateUserName()
{
    const parse::ParseObject user = m_services.parse->currentUser();
    QString name;
    if (!user.isNull()) {
        name = optionalText(user, QStringLiteral("displayName")).value_or(QString());
        if (name.isEmpty()) {
            name = optionalText(user, QStringLiteral("username")).value_or(QString());
        }
    }
    if (name != m_userName) {
        m_userName = name;
        Q_EMIT userNameChanged();
    }
}

void HomeViewModel::signOut()
{
    if (m_busy) {
        return;
    }
    runSignOut();
}

QCoro::Task<> HomeViewModel::runSignOut()
{
    const QPointer<HomeViewModel> self(this);
    const Services services = m_services;
    setBusy(true);
    co_await korvalen::signOut(services.notifications, services.parse, services.navigation);
    if (self) {
        setBusy(false);
    }
}

void HomeViewModel::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace korvalen
