#pragma once

#include <QDateTime>
#include <QString>

namespace korvalen {

// "a moment ago", "3 days ago", "about a year ago": how long ago `when` was, seen at `now`.
QString timeAgo(const QDateTime &when, const QDateTime &now);

} // namespace korvalen
