#include "core/viewmodels/sign_out.h"

#include "core/services/live_notifications.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/viewmodels/viewmodel_support.h"

namespace korvalen {

QCoro::Task<> signOut(LiveNotifications *notifications, ParseService *parse, NavigationService *navigation)
{
    try {
        co_await notifications->unsubscribe();
    } catch (const std::exception &e) {
        qCWarning(lcViewModels) << "Sign-out: closing the notifications failed:" << e.what();
    }
    co_await parse->logout();
    navigation->clearStackAndShow(routes::login.toString());
}

} // namespace korvalen
