#pragma once

#include <QCoroTask>
#include <QString>

namespace korvalen {

// Notifications shown by the operating system, outside the program's window.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;

    virtual QCoro::Task<> initialize() = 0;
    virtual void showNotification(const QString &message, const QString &title) = 0;
};

} // namespace korvalen
