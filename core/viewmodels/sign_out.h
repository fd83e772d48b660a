#pragma once

#include <QCoroTask>

namespace korvalen {

class LiveNotifications;
class NavigationService;
class ParseService;

// Closes the live notifications, ends the session and shows the sign-in screen with nothing to
// go back to. A failure to close the notifications does not keep the user signed in.
QCoro::Task<> signOut(LiveNotifications *notifications, ParseService *parse, NavigationService *navigation);

} // namespace korvalen
