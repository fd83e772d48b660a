#include "recording_services.h"

#include "core/parse/parse_client.h"
#include "core/parse/session_store.h"
#include "core/services/parse_service.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/home_viewmodel.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;

class TestHomeViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userName_data();
    void userName();
    void signOutStopsNotificationsThenEndsTheSession();
};

namespace {

// A signed-in session restored from the store, over a backend address where nothing listens.
struct SignedIn
{
    explicit SignedIn(const QJsonObject &user)
        : storage(std::make_unique<MemorySecretStore>())
        , client(&sessions)
        , parse(&storage, &client,
              {QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:9/"_s)})
        , navigation(&log)
        , notifications(&log)
    {
        QCoro::waitFor(sessions.save(user));
        QCoro::waitFor(parse.initialize());
        QCoro::waitFor(parse.userLoggedIn());
    }

    QStringList log;
    SecureStorageService storage;
    parse::MemorySessionStore sessions;
    parse::ParseClient client;
    ParseService parse;
    RecordingNavigation navigation;
    RecordingNotifications notifications;
};

QJsonObject user(const QJsonObject &extra)
{
    QJsonObject json{{u"objectId"_s, u"u1"_s}, {u"username"_s, u"ada@example.com"_s}, {u"sessionToken"_s, u"r:t"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        json[it.key()] = it.value();
    }
    return json;
}

} // namespace

void TestHomeViewModel::userName_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("shown");

    QTest::newRow("display name") << QJsonObject{{u"displayName"_s, u"Ada"_s}} << u"Ada"_s;
    QTest::newRow("no display name") << QJsonObject() << u"ada@example.com"_s;
    QTest::newRow("empty display name") << QJsonObject{{u"displayName"_s, QString()}} << u"ada@example.com"_s;
}

void TestHomeViewModel::userName()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QString, shown);
    SignedIn session(user(extra));
    HomeViewModel viewModel({&session.navigation, &session.parse, &session.notifications});
    QCOMPARE(viewModel.userName(), shown);
}

void TestHomeViewModel::signOutStopsNotificationsThenEndsTheSession()
{
    SignedIn session(user({}));
    HomeViewModel viewModel({&session.navigation, &session.parse, &session.notifications});
    QSignalSpy userName(&viewModel, &HomeViewModel::userNameChanged);
    viewModel.signOut();

    // The backend cannot be reached; the session ends here all the same.
    QTRY_COMPARE(session.log, (QStringList{u"unsubscribe"_s, u"clear and show /login-view"_s}));
    QVERIFY(session.parse.currentUser().isNull());
    QCOMPARE(session.storage.userId(), std::nullopt);
    QCOMPARE(QCoro::waitFor(session.sessions.load()), std::nullopt);
    QCOMPARE(viewModel.userName(), QString());
    QCOMPARE(userName.count(), 1);
    QCOMPARE(viewModel.busy(), false);
}

QTEST_GUILESS_MAIN(TestHomeViewModel)
#include "tst_home_viewmodel.moc"
