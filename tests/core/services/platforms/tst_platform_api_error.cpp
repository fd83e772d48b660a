#include "core/services/platforms/platform_api_error.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace korvalen {

class TestPlatformApiError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void authMessage_data();
    void authMessage();
    void textForms();
};

void TestPlatformApiError::authMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("remaining");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<PlatformApiError::Kind>("kind");

    const QString rateLimit = u"API rate limit exceeded — sign in for higher limits"_s;
    const QString forbidden = u"Access forbidden — this may be a private repository"_s;
    using Kind = PlatformApiError::Kind;
    QTest::newRow("401") << 401 << QByteArray() << QByteArray(R"({"message":"Bad credentials"})")
                         << u"Authentication required to access this resource"_s << Kind::unauthorised;
    QTest::newRow("403") << 403 << QByteArray("12") << QByteArray(R"({"message":"Resource not accessible"})")
                         << forbidden << Kind::forbidden;
    QTest::newRow("404") << 404 << QByteArray() << QByteArray()
                         << u"Repository not found — it may be private or require authentication"_s << Kind::notFound;
    QTest::newRow("403, none remaining") << 403 << QByteArray("0") << QByteArray() << rateLimit << Kind::rateLimited;
    QTest::newRow("403, JSON message in capitals")
        << 403 << QByteArray() << QByteArray(R"({"message":"API RATE LIMIT exceeded for 1.2.3.4"})") << rateLimit
        << Kind::rateLimited;
    QTest::newRow("403, text") << 403 << QByteArray() << QByteArray("You have hit a Rate Limit.") << rateLimit
                               << Kind::rateLimited;
    QTest::newRow("403, JSON without message")
        << 403 << QByteArray() << QByteArray(R"({"error":"rate limit"})") << forbidden << Kind::forbidden;
    QTest::newRow("404 never a rate limit")
        << 404 << QByteArray("0") << QByteArray("rate limit")
        << u"Repository not found — it may be private or require authentication"_s << Kind::notFound;
    QTest::newRow("other status") << 429 << QByteArray() << QByteArray("rate limit") << u"Request failed (HTTP 429)"_s
                                  << Kind::rateLimited;
}

void TestPlatformApiError::authMessage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, remaining);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(PlatformApiError::Kind, kind);

    const ApiAuthException error = ApiAuthException::fromResponse(status, remaining, body);
    QCOMPARE(error.statusCode(), status);
    QCOMPARE(error.message(), message);
    QCOMPARE(error.kind(), kind);
    QCOMPARE(error.toString(), u"ApiAuthException(%1): %2"_s.arg(status).arg(message));
}

void TestPlatformApiError::textForms()
{
    const PlatformApiError server = PlatformApiError::fromStatus(502);
    QCOMPARE(server.kind(), PlatformApiError::Kind::server);
    QCOMPARE(server.statusCode(), 502);
    QCOMPARE(server.toString(), u"Request failed (HTTP 502)"_s);
    QCOMPARE(QString::fromUtf8(server.what()), server.toString());

    const PlatformApiError network = PlatformApiError::network(u"Connection refused"_s);
    QCOMPARE(network.statusCode(), 0);
    QCOMPARE(network.toString(), u"Network error: Connection refused"_s);
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestPlatformApiError)
#include "tst_platform_api_error.moc"
