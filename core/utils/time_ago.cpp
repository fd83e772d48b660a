#include "core/utils/time_ago.h"

#include <cmath>

namespace korvalen {

namespace {

QString phrase(double seconds)
{
    const double minutes = seconds / 60;
    const double hours = minutes / 60;
    const double days = hours / 24;
    const auto count = [](double n, const char *unit) {
        return QStringLiteral("%1 %2").arg(std::llround(n)).arg(QLatin1StringView(unit));
    };
    if (seconds < 45) return QStringLiteral("a moment");
    if (seconds < 90) return QStringLiteral("a minute");
    if (minutes < 45) return count(minutes, "minutes");
    if (minutes < 90) return QStringLiteral("about an hour");
    if (hours < 24) return count(hours, "hours");
    if (hours < 48) return QStringLiteral("a day");
    if (days < 30) return count(days, "days");
    if (days < 60) return QStringLiteral("about a month");
    if (days < 365) return count(days / 30, "months");
    if (days / 365 < 2) return QStringLiteral("about a year");
    return count(days / 365, "years");
}

} // namespace

QString timeAgo(const QDateTime &when, const QDateTime &now)
{
    const double seconds = double(when.msecsTo(now)) / 1000.0;
    return phrase(seconds) + QStringLiteral(" ago");
}

} // namespace korvalen
