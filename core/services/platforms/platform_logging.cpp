#include "core/services/platforms/platform_logging.h"

namespace korvalen {

Q_LOGGING_CATEGORY(lcGithub, "korvalen.github", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGitlab, "korvalen.gitlab", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBitbucket, "korvalen.bitbucket", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVendor, "korvalen.vendor", QtInfoMsg)

} // namespace korvalen
