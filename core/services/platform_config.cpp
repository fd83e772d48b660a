#include "core/services/platform_config.h"

#include <korvalen/build_config.h>

namespace korvalen {

namespace {

QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text), QUrl::StrictMode);
}

} // namespace

PlatformConfig PlatformConfig::fromBuild()
{
    namespace build = build_config::platforms;
    return {
        .githubApiUrl = url(build::githubApiUrl),
        .githubAuthorizeUrl = url(build::githubAuthorizeUrl),
        .githubTokenUrl = url(build::githubTokenUrl),
        .githubClientId = QString::fromUtf8(build::githubClientId),
        .githubClientSecret = QString::fromUtf8(build::githubClientSecret),
        .gitlabApiUrl = url(build::gitlabApiUrl),
        .gitlabTokenPage = url(build::gitlabTokenPage),
        .bitbucketApiUrl = url(build::bitbucketApiUrl),
        .bitbucketTokenPage = url(build::bitbucketTokenPage),
        .webHosts = {QString::fromUtf8(build::githubWebHost), QString::fromUtf8(build::bitbucketWebHost),
                     QString::fromUtf8(build::gitlabWebHost)},
    };
}

AnalyticsConfig AnalyticsConfig::fromBuild()
{
    namespace build = build_config::platforms;
    return {
        .apiUrl = url(build::analyticsApiUrl),
        .token = QString::fromUtf8(build::analyticsToken),
        .ipEchoUrl = url(build::ipEchoUrl),
    };
}

} // namespace korvalen
