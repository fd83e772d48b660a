#include "core/utils/token_usage_format.h"

namespace korvalen {

namespace {

QString scaled(qint64 count, qint64 unit, QChar suffix)
{
    if (count % unit == 0)
        return QString::number(count / unit) + suffix;
    return QString::number(double(count) / double(unit), 'f', 1) + suffix;
}

} // namespace

QString formatTokenCount(qint64 count)
{
    if (count > 999999)
        return scaled(count, 1000000, u'M');
    if (count < 1000)
        return QString::number(count);
    return scaled(count, 1000, u'K');
}

QDateTime startOfUsageWeek(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    return today.addDays(1 - today.dayOfWeek()).startOfDay();
}

} // namespace korvalen
