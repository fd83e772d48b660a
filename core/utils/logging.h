#pragma once

#include <QLoggingCategory>

namespace korvalen {

// One category per area, so QT_LOGGING_RULES can turn each on by itself.
Q_DECLARE_LOGGING_CATEGORY(lcParse)
Q_DECLARE_LOGGING_CATEGORY(lcLiveQuery)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace korvalen
