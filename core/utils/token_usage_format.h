#pragma once

#include <QDateTime>
#include <QString>

namespace korvalen {

// 999 → "999", 1000 → "1K", 1234 → "1.2K", 2000000 → "2M": one decimal unless whole.
QString formatTokenCount(qint64 count);

// Monday 00:00 local time of the week that holds `now` (a local date-time).
QDateTime startOfUsageWeek(const QDateTime &now);

} // namespace korvalen
