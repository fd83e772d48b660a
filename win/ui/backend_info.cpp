#include "win/ui/backend_info.h"

#include "core/services/backend_config.h"

namespace korvalen {

BackendInfo::BackendInfo(QObject *parent)
    : QObject(parent)
    , m_serverUrl(BackendConfig::fromBuild().serverUrl)
{
}

QUrl BackendInfo::serverUrl() const
{
    return m_serverUrl;
}

} // namespace korvalen
