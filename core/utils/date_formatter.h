#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace korvalen {

// Dates as the screens show them: in the user's locale and time zone unless told otherwise.
class DateFormatter
{
public:
    // "Mar 6, 2024": "MMM d, yyyy".
    static QString formatDate(const QDateTime &instant, const QLocale &locale = QLocale(),
        const QTimeZone &zone = QTimeZone::systemTimeZone());
    // "6 Mar 2024 00:30": "d MMM yyyy HH:mm", 24-hour.
    static QString formatDateTime(const QDateTime &instant, const QLocale &locale = QLocale(),
        const QTimeZone &zone = QTimeZone::systemTimeZone());
};

} // namespace korvalen
