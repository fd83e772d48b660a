/*
 * Defines both backend logging categories, showing info level and above.
 */
#include "core/parse/parse_logging.h"

namespace korvalen::parse {

Q_LOGGING_CATEGORY(lcParse, "korvalen.parse", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLiveQuery, "korvalen.livequery", QtInfoMsg)

} // namespace korvalen::parse
