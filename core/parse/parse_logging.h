#pragma once

#include <QLoggingCategory>

namespace korvalen::parse {

// The same category names as the app's (core/utils/logging.h), declared here because this library
// does not link the app's core; QT_LOGGING_RULES="korvalen.parse.debug=true" reaches both.
Q_DECLARE_LOGGING_CATEGORY(lcParse)
Q_DECLARE_LOGGING_CATEGORY(lcLiveQuery)

} // namespace korvalen::parse
