#include "core/services/backend_config.h"

#include <korvalen/build_config.h>

namespace korvalen {

namespace {

bool isAbsoluteUrl(const QUrl &url, QLatin1StringView plainScheme, QLatin1StringView secureScheme)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() && (scheme == plainScheme || scheme == secureScheme);
}

} // namespace

BackendConfig BackendConfig::fromBuild()
{
    return {
        .serverUrl = QUrl(QString::fromUtf8(build_config::serverUrl), QUrl::StrictMode),
        .appId = QString::fromUtf8(build_config::appId),
        .clientKey = QString::fromUtf8(build_config::clientKey),
        .liveQueryUrl = QUrl(QString::fromUtf8(build_config::liveQueryUrl), QUrl::StrictMode),
    };
}

bool BackendConfig::isComplete() const
{
    using namespace Qt::Literals::StringLiterals;
    return isAbsoluteUrl(serverUrl, "http"_L1, "https"_L1) && isAbsoluteUrl(liveQueryUrl, "ws"_L1, "wss"_L1)
        && !appId.isEmpty() && !clientKey.isEmpty();
}

} // namespace korvalen
