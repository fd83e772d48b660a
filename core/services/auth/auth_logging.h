#pragma once

#include <QLoggingCategory>

namespace korvalen {

// Hosting-account checks, the browser sign-in and its callback channel. Never given a token,
// a code or a callback address: they are credentials.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)

} // namespace korvalen
