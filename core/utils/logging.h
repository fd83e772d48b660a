#pragma once

#include "core/parse/parse_logging.h"

#include <QLoggingCategory>

namespace korvalen {

// One category per area, so QT_LOGGING_RULES can turn each on by itself. The backend client's
// own library defines "korvalen.parse" and "korvalen.livequery"; the app's code logs to those too.
using parse::lcLiveQuery;
using parse::lcParse;
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

} // namespace korvalen
