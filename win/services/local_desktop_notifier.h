#pragma once

#include "core/services/notifications/desktop_notifier.h"

#include <QObject>

#include <memory>

namespace korvalen {

// Desktop notifications through the operating system: the freedesktop notification service
// over D-Bus on Linux, the notification area's balloon on Windows.
class LocalDesktopNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT

public:
    explicit LocalDesktopNotifier(QObject *parent = nullptr);
    ~LocalDesktopNotifier() override;

    QCoro::Task<> initialize() override;
    void showNotification(const QString &message, const QString &title) override;

private:
    struct Backend;
    std::unique_ptr<Backend> d;
};

} // namespace korvalen
