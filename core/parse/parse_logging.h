#pragma once

#include <QLoggingCategory>

namespace korvalen::parse {

// The backend client's categories; the app's core logs to them too (core/utils/logging.h).
Q_DECLARE_LOGGING_CATEGORY(lcParse)
Q_DECLARE_LOGGING_CATEGORY(lcLiveQuery)

} // namespace korvalen::parse
