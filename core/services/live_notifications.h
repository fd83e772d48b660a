#pragma once

#include <QCoroTask>

namespace korvalen {

// The signed-in user's live notifications.
class LiveNotifications
{
public:
    virtual ~LiveNotifications() = default;

    // Loads the user's notifications and opens the live subscription to new ones.
    virtual QCoro::Task<> subscribe() = 0;
    // Closes the subscription and forgets the list, e.g. before signing out.
    virtual QCoro::Task<> unsubscribe() = 0;
};

} // namespace korvalen
