#pragma once

#include <QString>
#include <QUrl>

namespace korvalen {

struct BackendConfig
{
    QUrl serverUrl;
    QString appId;
    QString clientKey;
    QUrl liveQueryUrl;

    // The values this binary was built against.
    static BackendConfig fromBuild();

    // True when every value is usable; the build defaults leave the keys empty.
    [[nodiscard]] bool isComplete() const;
};

} // namespace korvalen
