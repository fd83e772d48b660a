#pragma once

#include "core/models/account.h"

#include <QString>
#include <QUrl>

namespace korvalen {

// Where the hosting platforms live and how this program identifies itself to them. Fixed per
// build (public hosts by default); tests point every address at an in-process fake.
struct PlatformConfig
{
    QUrl githubApiUrl;
    QUrl githubAuthorizeUrl;
    QUrl githubTokenUrl;
    QString githubClientId;
    QString githubClientSecret;
    QUrl gitlabApiUrl;
    QUrl gitlabTokenPage;
    QUrl bitbucketApiUrl;
    QUrl bitbucketTokenPage;
    PlatformWebHosts webHosts;

    static PlatformConfig fromBuild();
};

// The analytics service's API host and project, and the public-address echo service.
struct AnalyticsConfig
{
    QUrl apiUrl;
    QString token;
    QUrl ipEchoUrl;

    static AnalyticsConfig fromBuild();
};

} // namespace korvalen
