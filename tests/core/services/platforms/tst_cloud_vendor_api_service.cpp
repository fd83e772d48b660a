#include "core/services/parse_service.h"
#include "core/services/platforms/cloud_vendor_api_service.h"
#include "core/services/secure_storage_service.h"
#include "tests/core/parse/backend_support.h"
#include "tests/core/services/platforms/platform_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvalen {

using testing::FakeHttpServer;
using testing::FakeResponse;

namespace {

const QByteArray kFunction = "/parse/functions/sendAiPrompt";

// The backend service of one run of the program, with nothing kept between runs.
struct Backend
{
    explicit Backend(const parse::ParseConfig &config)
        : storage(std::make_unique<MemorySecretStore>())
        , client(&sessions)
        , service(&storage, &client, config)
    {
        QCoro::waitFor(service.initialize());
    }

    parse::MemorySessionStore sessions;
    SecureStorageService storage;
    parse::ParseClient client;
    ParseService service;
};

parse::ParseConfig fakeBackend(const FakeHttpServer &server)
{
    return {server.url(u"/parse/"_s), u"app-id"_s, u"client-key"_s, QUrl(u"ws://127.0.0.1:1/"_s)};
}

QCoro::Task<bool> signUpAndLogIn(ParseService *service, QString email)
{
    const parse::Status created = co_await service->signUp(email, parse::test::kPassword, u"Vendor Test"_s);
    if (!created.ok())
        co_return false;
    const bool signedIn = co_await service->login(email, parse::test::kPassword);
    co_return signedIn;
}

} // namespace

class TestCloudVendorApiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsThePromptToTheFunction();
    void readsTheResult_data();
    void readsTheResult();
    void failureCarriesStatusAndBody();
    void emptyVendorFailsAtOnce();
    void throughTheBackendToAVendor();

private:
    FakeHttpServer m_server;
};

void TestCloudVendorApiService::sendsThePromptToTheFunction()
{
    m_server.clearRequests();
    m_server.on("POST", kFunction,
        FakeResponse::json(R"({"result":{"text":"Looks good","inputTokens":120.9,"outputTokens":7}})"));
    Backend backend(fakeBackend(m_server));
    CloudVendorApiService vendor(&backend.service);

    AWAIT_VALUE(result, vendor.sendPrompt(u"claude-x"_s, u"Review \"this\"\n"_s, u"anthropic"_s));
    QCOMPARE(result.text, u"Looks good"_s);
    QCOMPARE(result.inputTokens, 120);
    QCOMPARE(result.outputTokens, 7);

    QCOMPARE(m_server.requests().size(), 1);
    const testing::RecordedRequest &request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("X-Parse-Application-Id"), QByteArray("app-id"));
    QCOMPARE(request.header("X-Parse-Client-Key"), QByteArray("client-key"));
    QVERIFY(!request.hasHeader("X-Parse-Session-Token")); // nobody is signed in
    // The prompt's quote and line break arrive escaped; the keys in the documented order.
    QCOMPARE(request.body,
        QByteArray("{\"prompt\":\"Review \\\"this\\\"\\n\",\"model\":\"claude-x\",\"vendor\":\"anthropic\"}"));
}

void TestCloudVendorApiService::readsTheResult_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("inputTokens");
    QTest::addColumn<int>("outputTokens");

    QTest::newRow("no text") << QByteArray(R"({"result":{"inputTokens":3,"outputTokens":4}})") << QString() << 3 << 4;
    QTest::newRow("nothing") << QByteArray(R"({"result":{}})") << QString() << 0 << 0;
}

void TestCloudVendorApiService::readsTheResult()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    QFETCH(int, inputTokens);
    QFETCH(int, outputTokens);

    m_server.on("POST", kFunction, FakeResponse::json(answer));
    Backend backend(fakeBackend(m_server));
    CloudVendorApiService vendor(&backend.service);
    AWAIT_VALUE(result, vendor.sendPrompt(u"grok-x"_s, u"prompt"_s, u"xai"_s));
    QCOMPARE(result.text, text);
    QCOMPARE(result.inputTokens, inputTokens);
    QCOMPARE(result.outputTokens, outputTokens);
}

void TestCloudVendorApiService::failureCarriesStatusAndBody()
{
    const QByteArray body = R"({"code":141,"error":"anthropic failed (status 529): Overloaded"})";
    m_server.on("POST", kFunction, FakeResponse::json(body, 502));
    Backend backend(fakeBackend(m_server));
    CloudVendorApiService vendor(&backend.service);
    AWAIT_THROWS(error, PlatformApiError, vendor.sendPrompt(u"claude-x"_s, u"prompt"_s, u"anthropic"_s));
    QCOMPARE(error.statusCode(), 502);
    QCOMPARE(error.toString(), u"sendAiPrompt failed (502): "_s + QString::fromUtf8(body));
}

void TestCloudVendorApiService::emptyVendorFailsAtOnce()
{
    m_server.clearRequests();
    Backend backend(fakeBackend(m_server));
    CloudVendorApiService vendor(&backend.service);
    AWAIT_THROWS(error, std::invalid_argument, vendor.sendPrompt(u"claude-x"_s, u"prompt"_s, QString()));
    QCOMPARE(QString::fromUtf8(error.what()), u"vendor is required for CloudVendorApiService"_s);
    QVERIFY(m_server.requests().isEmpty());
}

void TestCloudVendorApiService::throughTheBackendToAVendor()
{
    const auto backendConfig = parse::test::testBackend();
    KORVALEN_REQUIRE_BACKEND(backendConfig);
    const quint16 vendorPort = qEnvironmentVariableIntValue("KORVALEN_TEST_VENDOR_PORT");
    if (vendorPort == 0)
        QSKIP("Needs KORVALEN_TEST_VENDOR_PORT, the stand-in vendor's port that `make test` gives the backend");
    FakeHttpServer anthropic(vendorPort);
    QVERIFY2(anthropic.port() == vendorPort, "the stand-in vendor's port is taken");
    anthropic.on("POST", "/v1/messages",
        FakeResponse::json(R"({"content":[{"type":"text","text":"LGTM"}],)"
                           R"("usage":{"input_tokens":11,"output_tokens":3}})"));

    Backend backend(backendConfig->config);
    AWAIT_VALUE(signedIn, signUpAndLogIn(&backend.service, parse::test::uniqueEmail(u"vendor"_s)));
    QVERIFY(signedIn);
    CloudVendorApiService vendor(&backend.service);

    AWAIT_VALUE(result, vendor.sendPrompt(u"claude-test"_s, u"Review this diff"_s, u"anthropic"_s));
    QCOMPARE(result.text, u"LGTM"_s);
    QCOMPARE(result.inputTokens, 11);
    QCOMPARE(result.outputTokens, 3);
    const QJsonObject sent = QJsonDocument::fromJson(anthropic.lastRequest().body).object();
    QCOMPARE(sent.value("model"_L1).toString(), u"claude-test"_s);
    QCOMPARE(sent.value("messages"_L1)[0]["content"_L1].toString(), u"Review this diff"_s);

    anthropic.on("POST", "/v1/messages", FakeResponse::json(R"({"error":{"message":"Overloaded"}})", 500));
    AWAIT_THROWS(error, PlatformApiError, vendor.sendPrompt(u"claude-test"_s, u"Again"_s, u"anthropic"_s));
    QCOMPARE(error.statusCode(), 502);
    QVERIFY2(error.message().startsWith("sendAiPrompt failed (502): "_L1), qPrintable(error.message()));
    QVERIFY2(error.message().contains("Overloaded"_L1), qPrintable(error.message()));
}

} // namespace korvalen

QTEST_GUILESS_MAIN(korvalen::TestCloudVendorApiService)
#include "tst_cloud_vendor_api_service.moc"
