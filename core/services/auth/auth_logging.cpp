#include "core/services/auth/auth_logging.h"

namespace korvalen {

Q_LOGGING_CATEGORY(lcAuth, "korvalen.auth", QtInfoMsg)

} // namespace korvalen
