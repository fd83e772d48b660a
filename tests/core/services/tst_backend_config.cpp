#include "core/services/backend_config.h"

#include <korvalen/build_config.h>

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using korvalen::BackendConfig;

class TestBackendConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isComplete_data();
    void isComplete();
    void fromBuild();
};

void TestBackendConfig::isComplete_data()
{
    QTest::addColumn<QUrl>("serverUrl");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("clientKey");
    QTest::addColumn<QUrl>("liveQueryUrl");
    QTest::addColumn<bool>("complete");

    const QUrl server(u"http://127.0.0.1:1337/parse/"_s);
    const QUrl live(u"ws://127.0.0.1:1337/"_s);
    const QString appId = u"app"_s;
    const QString key = u"key"_s;

    QTest::newRow("complete") << server << appId << key << live << true;
    QTest::newRow("complete over tls") << QUrl(u"https://review.example/parse/"_s) << appId << key
                                       << QUrl(u"wss://review.example/"_s) << true;
    QTest::newRow("missing app id") << server << QString() << key << live << false;
    QTest::newRow("missing client key") << server << appId << QString() << live << false;
    QTest::newRow("server url empty") << QUrl() << appId << key << live << false;
    QTest::newRow("server url relative") << QUrl(u"parse/"_s) << appId << key << live << false;
    QTest::newRow("server url without host") << QUrl(u"http:///parse/"_s) << appId << key << live << false;
    QTest::newRow("server url not http") << QUrl(u"ftp://127.0.0.1/parse/"_s) << appId << key << live << false;
    // Invalid yet with a host, as a typo in the build's JSON would give.
    QTest::newRow("server url malformed")
        << QUrl(u"http://127.0.0.1:1337/pa rse/"_s, QUrl::StrictMode) << appId << key << live << false;
    QTest::newRow("live query url empty") << server << appId << key << QUrl() << false;
    QTest::newRow("live query url not websocket") << server << appId << key << server << false;
}

void TestBackendConfig::isComplete()
{
    QFETCH(QUrl, serverUrl);
    QFETCH(QString, appId);
    QFETCH(QString, clientKey);
    QFETCH(QUrl, liveQueryUrl);
    QFETCH(bool, complete);

    const BackendConfig config{serverUrl, appId, clientKey, liveQueryUrl};
    QCOMPARE(config.isComplete(), complete);
}

void TestBackendConfig::fromBuild()
{
    namespace build = korvalen::build_config;
    const BackendConfig config = BackendConfig::fromBuild();

    QCOMPARE(config.serverUrl.toString(), QString::fromUtf8(build::serverUrl));
    QCOMPARE(config.appId, QString::fromUtf8(build::appId));
    QCOMPARE(config.clientKey, QString::fromUtf8(build::clientKey));
    QCOMPARE(config.liveQueryUrl.toString(), QString::fromUtf8(build::liveQueryUrl));
    QVERIFY2(config.serverUrl.isValid(), qPrintable(config.serverUrl.errorString()));
    QVERIFY2(config.liveQueryUrl.isValid(), qPrintable(config.liveQueryUrl.errorString()));
}

QTEST_GUILESS_MAIN(TestBackendConfig)
#include "tst_backend_config.moc"
