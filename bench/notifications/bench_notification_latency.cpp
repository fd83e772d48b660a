// Live notification latency: from the moment one client saves a notification to its arrival in
// the recipient's notification list, with one recipient listening and with many subscribed at
// once. Needs a running backend: run.sh next to this file starts a throwaway one.
//   bench_notification_latency <client-config.json> [samples] [clients]

#include "core/services/notifications/desktop_notifier.h"
#include "core/services/notifications/notification_service.h"
#include "tests/core/services/backend_person.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace korvalen;
using namespace korvalen::parse::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class SilentNotifier : public DesktopNotifier
{
public:
    QCoro::Task<> initialize() override { co_return; }
    void showNotification(const QString &, const QString &) override { }
};

struct Listener
{
    Listener(const parse::ParseConfig &config, int index)
        : person(config, u"listener%1"_s.arg(index)), service(&person.service, &notifier, &lifecycle)
    {
    }
    korvalen::test::Person person;
    SilentNotifier notifier;
    AppLifecycle lifecycle;
    NotificationService service;
};

double percentile(std::vector<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    const auto at = std::min(sorted.size() - 1, std::size_t(p / 100.0 * double(sorted.size())));
    return sorted[at];
}

void measure(const char *label, korvalen::test::Person &sender, NotificationService &senderService,
             const ParseReview &review, std::vector<std::unique_ptr<Listener>> &listeners, int samples)
{
    std::vector<double> latencies;
    for (int i = 0; i < samples + 10; ++i) {
        Listener &target = *listeners[std::size_t(i) % listeners.size()];
        const QString message = u"sample %1"_s.arg(i);
        // The arrival is taken in the list's change signal itself, not by polling.
        QEventLoop loop;
        qint64 arrivedAtNs = -1;
        QElapsedTimer clock;
        const auto connection = QObject::connect(&target.service, &NotificationService::notificationsChanged, &loop, [&] {
            const auto &list = target.service.notifications();
            if (!list.isEmpty() && list.first().message() == message) {
                arrivedAtNs = clock.nsecsElapsed();
                loop.quit();
            }
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        clock.start();
        const auto saved = QCoro::waitFor(senderService.createNotification(
            message, review.object(), target.person.user(), NotificationType::annotationAdded));
        if (!saved) {
            qFatal("saving a notification failed");
        }
        if (arrivedAtNs < 0) {
            loop.exec();
        }
        QObject::disconnect(connection);
        if (arrivedAtNs < 0) {
            qFatal("a notification did not arrive within 30 s");
        }
        const double latencyMs = double(arrivedAtNs) / 1e6;
        if (i >= 10) { // the first ones warm the connections up
            latencies.push_back(latencyMs);
        }
    }
    std::printf("%-44s median %6.2f ms   p99 %6.2f ms   (n=%d)\n", label, percentile(latencies, 50),
                percentile(latencies, 99), samples);
    std::fflush(stdout);
    Q_UNUSED(sender)
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"korvalen.*.info=false"_s);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_notification_latency <client-config.json> [samples] [clients]\n");
        return 2;
    }
    qputenv("KORVALEN_TEST_CLIENT_CONFIG", args.at(1).toLocal8Bit());
    const std::optional<Backend> backend = testBackend();
    if (!backend || backend->config.appId.isEmpty()) {
        std::fprintf(stderr, "cannot read the client configuration %s\n", qPrintable(args.at(1)));
        return 2;
    }
    const int samples = args.size() > 2 ? args.at(2).toInt() : 200;
    const int clients = args.size() > 3 ? args.at(3).toInt() : 200;

    korvalen::test::Person sender(backend->config, u"sender"_s);
    SilentNotifier notifier;
    AppLifecycle lifecycle;
    NotificationService senderService(&sender.service, &notifier, &lifecycle);

    std::vector<std::unique_ptr<Listener>> listeners;
    std::fprintf(stderr, "signing in %d clients...\n", clients);
    for (int i = 0; i < clients; ++i) {
        listeners.push_back(std::make_unique<Listener>(backend->config, i));
        if (!listeners.back()->person.signedIn) {
            qFatal("a client could not sign in");
        }
    }
    const auto registration = QCoro::waitFor(sender.service.addRepository(
        QString(), u"Bench"_s, u"https://github.com/bench/%1"_s.arg(uniqueText(u"lat"_s))));
    ParseService::Reviewers people;
    for (const auto &listener : listeners) {
        people.append({listener->person.user(), ReviewUserRole::reviewer});
    }
    const auto review = QCoro::waitFor(
        sender.service.createReview({}, {}, ParseRepository(registration->repository()), people, u"Bench"_s));
    if (!review) {
        qFatal("the review was not created");
    }

    // One recipient listening.
    QCoro::waitFor(listeners.front()->service.subscribe());
    std::vector<std::unique_ptr<Listener>> one;
    one.push_back(std::move(listeners.front()));
    measure("save -> arrival, 1 client subscribed", sender, senderService, *review, one, samples);
    listeners.front() = std::move(one.front());

    // Every recipient listening at once; the samples go round them.
    for (std::size_t i = 1; i < listeners.size(); ++i) {
        QCoro::waitFor(listeners[i]->service.subscribe());
    }
    const QByteArray label = QByteArray("save -> arrival, ") + QByteArray::number(clients) + " clients subscribed";
    measure(label.constData(), sender, senderService, *review, listeners, samples);
    return 0;
}
