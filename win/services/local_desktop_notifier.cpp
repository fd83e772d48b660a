#include "win/services/local_desktop_notifier.h"

#include "core/utils/logging.h"

#include <QUuid>

#if defined(Q_OS_WIN)
#include <QGuiApplication>
#include <QSystemTrayIcon>
#elif defined(KORVALEN_HAS_DBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kAppName = u"Korvalen"_s;
}

#if defined(Q_OS_WIN)

struct LocalDesktopNotifier::Backend
{
    // A notification-area icon is what lets a desktop program show a balloon on Windows; the
    // Start menu shortcut comes with the installer.
    std::unique_ptr<QSystemTrayIcon> tray;
};

QCoro::Task<> LocalDesktopNotifier::initialize()
{
    if (!d->tray && QSystemTrayIcon::isSystemTrayAvailable()) {
        d->tray = std::make_unique<QSystemTrayIcon>(QGuiApplication::windowIcon());
        d->tray->setToolTip(kAppName);
        d->tray->show();
    }
    co_return;
}

void LocalDesktopNotifier::showNotification(const QString &message, const QString &title)
{
    if (!d->tray) {
        qCWarning(lcNotifications) << "Desktop notifications are not available";
        return;
    }
    d->tray->showMessage(title, message, QSystemTrayIcon::Information);
}

#elif defined(KORVALEN_HAS_DBUS)

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
} // namespace

struct LocalDesktopNotifier::Backend
{
    bool available = false;
};

QCoro::Task<> LocalDesktopNotifier::initialize()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Most desktops start the notification daemon on demand, so an activatable name counts too.
    d->available = bus.isConnected()
        && (bus.interface()->isServiceRegistered(kService).value()
            || bus.interface()->activatableServiceNames().value().contains(kService));
    if (!d->available) {
        qCWarning(lcNotifications) << "No desktop notification service on the session bus";
    }
    co_return;
}

void LocalDesktopNotifier::showNotification(const QString &message, const QString &title)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcNotifications) << "Desktop notification not shown: no session bus";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, u"Notify"_s);
    const QVariantMap hints{
        {u"desktop-entry"_s, u"korvalen"_s},
        {u"suppress-sound"_s, false},
        {u"x-korvalen-id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    call << kAppName << uint(0) << QString() << title << message << QStringList() << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            qCWarning(lcNotifications).noquote() << "Desktop notification not shown:" << reply.error().message();
        }
        finished->deleteLater();
    });
}

#else

struct LocalDesktopNotifier::Backend
{
};

QCoro::Task<> LocalDesktopNotifier::initialize()
{
    qCWarning(lcNotifications) << "Desktop notifications are not available on this platform";
    co_return;
}

void LocalDesktopNotifier::showNotification(const QString &, const QString &) { }

#endif

LocalDesktopNotifier::LocalDesktopNotifier(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Backend>())
{
}

LocalDesktopNotifier::~LocalDesktopNotifier() = default;

} // namespace korvalen
