#include "core/utils/date_formatter.h"

using namespace Qt::StringLiterals;

namespace korvalen {

QString DateFormatter::formatDate(const QDateTime &instant, const QLocale &locale, const QTimeZone &zone)
{
    return locale.toString(instant.toTimeZone(zone), u"MMM d, yyyy"_s);
}

QString DateFormatter::formatDateTime(const QDateTime &instant, const QLocale &locale, const QTimeZone &zone)
{
    return locale.toString(instant.toTimeZone(zone), u"d MMM yyyy HH:mm"_s);
}

} // namespace korvalen
