#include "core/utils/logging.h"

namespace korvalen {

// Debug output stays off unless asked for, e.g. QT_LOGGING_RULES="korvalen.parse.debug=true".
Q_LOGGING_CATEGORY(lcApp, "korvalen.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotifications, "korvalen.notifications", QtInfoMsg)

} // namespace korvalen
