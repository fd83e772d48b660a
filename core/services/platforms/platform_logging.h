#pragma once

#include <QLoggingCategory>

namespace korvalen {

// One category per hosting platform, and one for the AI vendor call through the backend.
Q_DECLARE_LOGGING_CATEGORY(lcGithub)
Q_DECLARE_LOGGING_CATEGORY(lcGitlab)
Q_DECLARE_LOGGING_CATEGORY(lcBitbucket)
Q_DECLARE_LOGGING_CATEGORY(lcVendor)

} // namespace korvalen
