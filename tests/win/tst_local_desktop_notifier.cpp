// The desktop notifier against a notification service on a real session bus (the test session
// of make test runs its own): this test plays the desktop's notification daemon.

#include "win/services/local_desktop_notifier.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

class FakeNotificationDaemon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
    };
    QList<Shown> shown;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId)
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        shown.append({appName, summary, body, hints, timeout});
        Q_EMIT notified();
        return uint(shown.size());
    }

Q_SIGNALS:
    void notified();
};

class TestLocalDesktopNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsOneNotificationPerCallWithItsOwnId()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            QSKIP("Needs a D-Bus session bus (make test runs the tests inside one)");
        }
        if (bus.interface()->isServiceRegistered(u"org.freedesktop.Notifications"_s)) {
            QSKIP("A real notification daemon owns the name on this bus");
        }
        FakeNotificationDaemon daemon;
        QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_s, &daemon, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_s));

        LocalDesktopNotifier notifier;
        QCoro::waitFor(notifier.initialize());
        QSignalSpy notified(&daemon, &FakeNotificationDaemon::notified);
        notifier.showNotification(u"Ada started the review"_s, u"Korvalen"_s);
        notifier.showNotification(u"Second"_s, u"Korvalen"_s);
        QTRY_COMPARE(daemon.shown.size(), 2);

        const auto &first = daemon.shown.first();
        QCOMPARE(first.appName, u"Korvalen"_s);
        QCOMPARE(first.summary, u"Korvalen"_s);
        QCOMPARE(first.body, u"Ada started the review"_s);
        QCOMPARE(first.hints.value(u"suppress-sound"_s).toBool(), false);
        const QUuid firstId(first.hints.value(u"x-korvalen-id"_s).toString());
        QCOMPARE(firstId.version(), QUuid::Random);
        QVERIFY(firstId != QUuid(daemon.shown.last().hints.value(u"x-korvalen-id"_s).toString()));

        bus.unregisterService(u"org.freedesktop.Notifications"_s);
        bus.unregisterObject(u"/org/freedesktop/Notifications"_s);
    }
};

QTEST_GUILESS_MAIN(TestLocalDesktopNotifier)
#include "tst_local_desktop_notifier.moc"
