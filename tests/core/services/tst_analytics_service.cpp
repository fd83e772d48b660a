#include "core/services/analytics/analytics_service.h"
#include "core/services/analytics/ip_address_service.h"
#include "core/services/app_lifecycle.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "tests/fakes/fake_http_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using korvalen::testing::FakeHttpServer;
using korvalen::testing::FakeResponse;
using korvalen::testing::RecordedRequest;

namespace {

const QString token = u"0123456789abcdef0123456789abcdef"_s;
const QString address = u"203.0.113.7"_s;

// The analytics host, the echo host and one run of the program over one store.
struct Fixture
{
    explicit Fixture(QString projectToken = token)
    {
        host.on("POST", "/track", FakeResponse::text("1"));
        host.on("POST", "/engage", FakeResponse::text("1"));
        echo.on("GET", "/ip", FakeResponse::text(address.toUtf8()));
        config = {host.url(), std::move(projectToken), echo.url(u"/ip"_s)};
    }

    // Starts a run; `stored` is written to the store first.
    AnalyticsService &start(const std::map<QString, QString> &stored = {})
    {
        for (const auto &[key, value] : stored) {
            QCoro::waitFor(storage.saveString(key, value));
        }
        service.reset();
        ip = std::make_unique<IpAddressService>(config.ipEchoUrl);
        service = std::make_unique<AnalyticsService>(ip.get(), &storage, &lifecycle, config);
        QCoro::waitFor(service->initialize());
        return *service;
    }

    [[nodiscard]] std::optional<QString> stored(const QString &key) { return QCoro::waitFor(storage.getString(key)); }

    [[nodiscard]] QList<RecordedRequest> requests(const QByteArray &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : host.requests()) {
            if (request.path == path) {
                found << request;
            }
        }
        return found;
    }

    FakeHttpServer host;
    FakeHttpServer echo;
    AnalyticsConfig config;
    SecureStorageService storage{std::make_unique<MemorySecretStore>()};
    AppLifecycle lifecycle;
    std::unique_ptr<IpAddressService> ip;
    std::unique_ptr<AnalyticsService> service; // after ip: it ends first
};

QJsonArray events(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).array();
}

QStringList names(const RecordedRequest &request)
{
    QStringList found;
    for (const QJsonValue &event : events(request)) {
        found << event.toObject().value(u"event"_s).toString();
    }
    return found;
}

QStringList numbered(int from, int to)
{
    QStringList list;
    for (int i = from; i < to; ++i) {
        list << u"e%1"_s.arg(i);
    }
    return list;
}

bool isRandomUuid(const QString &text)
{
    const QUuid uuid(text);
    return !uuid.isNull() && uuid.version() == QUuid::Random && uuid.variant() == QUuid::DCE;
}

} // namespace

class TestAnalyticsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventShape();
    void ownPropertiesOverride_data();
    void ownPropertiesOverride();
    void ipOnceKnown();
    void optedOutRecordsNothing();
    void optOutDiscardsQueue();
    void optOutDropsFailedBatchInFlight();
    void batchOfFifty_data();
    void batchOfFifty();
    void failedBatchGoesBackAhead();
    void queueCapDropsOldest();
    void flushOnLifecycle_data();
    void flushOnLifecycle();
    void flushTimer();
    void distinctIdAcrossLaunches();
    void identify_data();
    void identify();
    void emptyTokenRecordsNothing();
    void monitorFormatting_data();
    void monitorFormatting();
};

void TestAnalyticsService::eventShape()
{
    Fixture f;
    AnalyticsService &service = f.start({{u"analytics_distinct_id"_s, u"d-1"_s}});
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    service.track(u"Review Created"_s, {{u"review_id"_s, u"r1"_s}});
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QCoro::waitFor(service.flush());

    QCOMPARE(f.host.requests().size(), 1);
    const RecordedRequest &request = f.host.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/track"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Accept"), QByteArray("text/plain"));

    const QJsonObject properties = events(request).at(0)[u"properties"_s].toObject();
    const QString insertId = properties[u"$insert_id"_s].toString();
    QVERIFY(isRandomUuid(insertId));
    const qint64 time = properties[u"time"_s].toInteger();
    QVERIFY(time >= before && time <= after);
    // The exact text: member order is part of the format.
    const QString expected =
        uR"([{"event":"Review Created","properties":{"token":"%1","distinct_id":"d-1",)"
        uR"("$insert_id":"%2","time":%3,"$os":"Windows","platform":"Windows","review_id":"r1"}}])"_s;
    QCOMPARE(QString::fromUtf8(request.body), expected.arg(token, insertId).arg(time));
}

void TestAnalyticsService::ownPropertiesOverride_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("platform") << u"platform"_s << QJsonValue(u"macOS"_s);
    QTest::newRow("os") << u"$os"_s << QJsonValue(u"Linux"_s);
    QTest::newRow("distinct id") << u"distinct_id"_s << QJsonValue(u"other"_s);
    QTest::newRow("time") << u"time"_s << QJsonValue(42);
}

void TestAnalyticsService::ownPropertiesOverride()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);

    Fixture f;
    AnalyticsService &service = f.start();
    service.track(u"Sidebar Clicked"_s, {{key, value}});
    QCoro::waitFor(service.flush());

    const RecordedRequest &request = f.host.lastRequest();
    QCOMPARE(events(request).at(0)[u"properties"_s][key], value);
    QCOMPARE(request.body.count(QStringLiteral("\"%1\":").arg(key).toUtf8()), 1);
}

void TestAnalyticsService::ipOnceKnown()
{
    Fixture f;
    f.echo.on("GET", "/ip", FakeResponse::text("not found", 404));
    AnalyticsService &service = f.start();
    service.track(u"Before"_s);

    f.echo.on("GET", "/ip", FakeResponse::text(address.toUtf8() + '\n'));
    QCoro::waitFor(f.ip->fetchIpAddress());
    QCOMPARE(f.ip->ip(), std::optional(address));
    service.track(u"After"_s);
    QCoro::waitFor(service.flush());

    const QJsonArray sent = events(f.host.lastRequest());
    QVERIFY(!sent.at(0)[u"properties"_s].toObject().contains(u"ip"_s));
    QCOMPARE(sent.at(1)[u"properties"_s][u"ip"_s], QJsonValue(address));
    // Between the fixed members and the event's own.
    QVERIFY(f.host.lastRequest().body.contains(R"("platform":"Windows","ip":"203.0.113.7"})"));
}

void TestAnalyticsService::optedOutRecordsNothing()
{
    Fixture f;
    AnalyticsService &service = f.start({{u"analytics_opt_in"_s, u"false"_s}});
    QVERIFY(!service.isEnabled());
    service.track(u"Open Repository Clicked"_s);
    QCOMPARE(service.queuedEventCount(), 0);
    QCoro::waitFor(service.flush());
    QVERIFY(f.host.requests().isEmpty());

    QCoro::waitFor(service.optIn());
    QCOMPARE(f.stored(u"analytics_opt_in"_s), std::optional(u"true"_s));
    service.track(u"Open Repository Clicked"_s);
    QCoro::waitFor(service.flush());
    QCOMPARE(names(f.host.lastRequest()), QStringList{u"Open Repository Clicked"_s});
}

void TestAnalyticsService::optOutDiscardsQueue()
{
    Fixture f;
    AnalyticsService &service = f.start();
    service.track(u"e0"_s);
    service.track(u"e1"_s);
    QCoro::waitFor(service.optOut());
    QCOMPARE(f.stored(u"analytics_opt_in"_s), std::optional(u"false"_s));
    QCOMPARE(service.queuedEventCount(), 0);
    QCoro::waitFor(service.flush());
    QVERIFY(f.host.requests().isEmpty());
}

void TestAnalyticsService::optOutDropsFailedBatchInFlight()
{
    Fixture f;
    f.host.on("POST", "/track", FakeResponse::text("0", 503));
    AnalyticsService &service = f.start();
    service.track(u"e0"_s);
    QTest::ignoreMessage(QtWarningMsg, "POST /track failed: HTTP 503");
    auto sending = service.flush();
    QCoro::waitFor(service.optOut());
    QCoro::waitFor(std::move(sending));
    QCOMPARE(service.queuedEventCount(), 0);
}

void TestAnalyticsService::batchOfFifty_data()
{
    QTest::addColumn<int>("tracked");
    QTest::addColumn<int>("waiting");

    QTest::newRow("49 wait") << 49 << 49;
    QTest::newRow("50th sends") << 50 << 0;
}

void TestAnalyticsService::batchOfFifty()
{
    QFETCH(int, tracked);
    QFETCH(int, waiting);

    Fixture f;
    AnalyticsService &service = f.start();
    for (const QString &name : numbered(0, tracked)) {
        service.track(name);
    }
    // A send empties the queue before it waits for the answer.
    QCOMPARE(service.queuedEventCount(), waiting);
    QCOMPARE(service.isSending(), waiting == 0);
    if (waiting == 0) {
        QTRY_VERIFY(!service.isSending());
        QCOMPARE(names(f.host.lastRequest()), numbered(0, tracked));
    }
}

void TestAnalyticsService::failedBatchGoesBackAhead()
{
    Fixture f;
    f.host.on("POST", "/track", FakeResponse::text("0", 503));
    AnalyticsService &service = f.start();
    service.track(u"e0"_s);
    service.track(u"e1"_s);
    QTest::ignoreMessage(QtWarningMsg, "POST /track failed: HTTP 503");
    auto sending = service.flush();
    service.track(u"e2"_s); // recorded while the batch is out
    QCoro::waitFor(std::move(sending));
    QCOMPARE(service.queuedEventCount(), 3);

    f.host.on("POST", "/track", FakeResponse::text("1"));
    QCoro::waitFor(service.flush());
    QCOMPARE(f.host.requests().size(), 2);
    QCOMPARE(names(f.host.lastRequest()), numbered(0, 3));
}

void TestAnalyticsService::queueCapDropsOldest()
{
    Fixture f;
    f.host.on("POST", "/track", FakeResponse::text("0", 500));
    AnalyticsService &service = f.start();
    // Every 50th event sends a batch; all of them fail and come back.
    for (const QString &name : numbered(0, 1100)) {
        service.track(name);
    }
    // The last two failed batches each push 50 past the cap.
    for (int i = 0; i < 2; ++i) {
        QTest::ignoreMessage(QtWarningMsg, "Dropped the 50 oldest events: at most 1000 wait while sending fails");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!service.isSending(), 20000);
    QCOMPARE(service.queuedEventCount(), AnalyticsService::maxQueuedEvents);

    f.host.on("POST", "/track", FakeResponse::text("1"));
    QCoro::waitFor(service.flush());
    QCOMPARE(names(f.host.lastRequest()), numbered(100, 1100));
}

void TestAnalyticsService::flushOnLifecycle_data()
{
    QTest::addColumn<AppLifecycle::State>("state");
    QTest::addColumn<bool>("sends");

    QTest::newRow("inactive") << AppLifecycle::State::inactive << true;
    QTest::newRow("detached") << AppLifecycle::State::detached << true;
    QTest::newRow("hidden") << AppLifecycle::State::hidden << false;
    QTest::newRow("paused") << AppLifecycle::State::paused << false;
}

void TestAnalyticsService::flushOnLifecycle()
{
    QFETCH(AppLifecycle::State, state);
    QFETCH(bool, sends);

    Fixture f;
    AnalyticsService &service = f.start();
    service.track(u"e0"_s);
    f.lifecycle.setState(state);
    QCOMPARE(service.queuedEventCount(), sends ? 0 : 1);
    if (sends) {
        QTRY_COMPARE(f.requests("/track").size(), 1);
    }
}

void TestAnalyticsService::flushTimer()
{
    Fixture f;
    AnalyticsService &service = f.start();
    const auto *timer = service.findChild<QTimer *>(u"flushTimer"_s);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 30 * 1000);
}

void TestAnalyticsService::distinctIdAcrossLaunches()
{
    Fixture f;
    const QString first = f.start().distinctId();
    QVERIFY(isRandomUuid(first));
    QCOMPARE(f.stored(u"analytics_distinct_id"_s), std::optional(first));

    QCoro::waitFor(f.service->identify(u"user-1"_s, std::nullopt, std::nullopt));
    QCOMPARE(f.stored(u"analytics_distinct_id"_s), std::optional(u"user-1"_s));
    QCOMPARE(f.start().distinctId(), u"user-1"_s);
}

void TestAnalyticsService::identify_data()
{
    QTest::addColumn<std::optional<QString>>("email");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QByteArray>("profile"); // the "$set" member; empty: nothing sent

    const std::optional<QString> none;
    QTest::newRow("both") << std::optional(u"ann@example.com"_s) << std::optional(u"Ann"_s)
                          << QByteArray(R"({"$email":"ann@example.com","$name":"Ann"})");
    QTest::newRow("e-mail only") << std::optional(u"ann@example.com"_s) << none
                                 << QByteArray(R"({"$email":"ann@example.com"})");
    QTest::newRow("name only") << none << std::optional(u"Ann"_s) << QByteArray(R"({"$name":"Ann"})");
    QTest::newRow("neither") << none << none << QByteArray();
}

void TestAnalyticsService::identify()
{
    QFETCH(std::optional<QString>, email);
    QFETCH(std::optional<QString>, name);
    QFETCH(QByteArray, profile);

    Fixture f;
    AnalyticsService &service = f.start();
    QCoro::waitFor(service.identify(u"user-1"_s, email, name));
    QCOMPARE(service.distinctId(), u"user-1"_s);

    const QList<RecordedRequest> engage = f.requests("/engage");
    if (profile.isEmpty()) {
        QVERIFY(engage.isEmpty());
        return;
    }
    QCOMPARE(engage.size(), 1);
    QCOMPARE(engage.at(0).header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(engage.at(0).header("Accept"), QByteArray("text/plain"));
    QCOMPARE(engage.at(0).body,
        R"([{"$token":")" + token.toUtf8() + R"(","$distinct_id":"user-1","$set":)" + profile + "}]");
}

void TestAnalyticsService::emptyTokenRecordsNothing()
{
    Fixture f(QString{});
    AnalyticsService &service = f.start();
    service.track(u"App Opened"_s);
    QCOMPARE(service.queuedEventCount(), 0);
    QCoro::waitFor(service.identify(u"user-1"_s, u"ann@example.com"_s, u"Ann"_s));
    QCoro::waitFor(service.flush());
    QVERIFY(f.host.requests().isEmpty());
    QCOMPARE(service.distinctId(), u"user-1"_s);
}

void TestAnalyticsService::monitorFormatting_data()
{
    QTest::addColumn<QList<DisplayInfo>>("displays");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("none") << QList<DisplayInfo>{} << QJsonObject{};
    QTest::newRow("plain") << QList<DisplayInfo>{{QSize(1920, 1080), 1.0}}
                           << QJsonObject{{u"monitor1Size"_s, u"1920x1080"_s}, {u"monitor1Dpr"_s, 1.0}};
    QTest::newRow("scaled, rounded") << QList<DisplayInfo>{{QSize(1366, 768), 1.25}}
                                     << QJsonObject{{u"monitor1Size"_s, u"1093x614"_s}, {u"monitor1Dpr"_s, 1.25}};
    QTest::newRow("two, in order") << QList<DisplayInfo>{{QSize(3840, 2160), 1.5}, {QSize(1280, 1024), 1.0}}
                                   << QJsonObject{{u"monitor1Size"_s, u"2560x1440"_s}, {u"monitor1Dpr"_s, 1.5},
                                          {u"monitor2Size"_s, u"1280x1024"_s}, {u"monitor2Dpr"_s, 1.0}};
}

void TestAnalyticsService::monitorFormatting()
{
    QFETCH(QList<DisplayInfo>, displays);
    QFETCH(QJsonObject, expected);

    QCOMPARE(monitorProperties(displays), expected);
    Fixture f;
    AnalyticsService service(nullptr, &f.storage, &f.lifecycle, f.config, [displays] { return displays; });
    QCOMPARE(service.displayProperties(), expected);
}

QTEST_GUILESS_MAIN(TestAnalyticsService)
#include "tst_analytics_service.moc"
