#pragma once

#include <QString>
#include <QUrl>

namespace korvalen::parse {

struct ParseConfig
{
    QUrl serverUrl; // REST base, e.g. https://host/parse/ (a trailing "/" is dropped before paths)
    QString appId;
    QString clientKey;
    QUrl liveQueryUrl; // ws:// or wss:// without a path

    friend bool operator==(const ParseConfig &, const ParseConfig &) = default;
};

} // namespace korvalen::parse
