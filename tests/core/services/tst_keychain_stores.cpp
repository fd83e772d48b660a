#include "core/services/keychain_secret_store.h"
#include "core/services/keychain_session_store.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/async_helpers.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

namespace {

// A keyring that asks for a password would wait for ever; past this the test fails instead.
constexpr std::chrono::seconds answerTime{30};

template<typename T>
T answer(QCoro::Task<T> task)
{
    auto result = QCoro::waitFor(awaitWithin(std::move(task), answerTime));
    if (!result) {
        qFatal("The OS secret store did not answer in time");
    }
    return std::move(*result);
}

} // namespace

class TestKeychainStores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secretRoundTrip();
    void sessionRoundTrip();
    void accountsRoundTrip();
    void unreadableSessionIsNone_data();
    void unreadableSessionIsNone();

private:
    // Keys of this run only, so a developer's own settings are never touched.
    QString m_key = u"korvalen-test-%1"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
};

void TestKeychainStores::initTestCase()
{
    // Probe the OS store directly, to tell "none here" from a fault of ours.
    QKeychain::ReadPasswordJob probe(u"Korvalen"_s);
    probe.setAutoDelete(false);
    probe.setKey(m_key);
    QSignalSpy finished(&probe, &QKeychain::Job::finished);
    probe.start();
    QVERIFY2(!finished.isEmpty() || finished.wait(30'000), "The OS secret store did not answer");
    if (probe.error() != QKeychain::NoError && probe.error() != QKeychain::EntryNotFound) {
        QSKIP(qPrintable(u"No OS secret store is reachable (%1); run the tests through "
                         "scripts/with-test-session.sh, as make test does"_s.arg(probe.errorString())));
    }
}

void TestKeychainStores::secretRoundTrip()
{
    KeychainSecretStore store;
    const QString value = u"sëcret\nvalue with \"quotes\" and ünïcode ✓"_s;

    QCOMPARE(answer(store.read(m_key)), std::optional<QString>());
    QCOMPARE(answer(store.write(m_key, value)), true);
    QCOMPARE(answer(store.read(m_key)), std::optional(value));
    QCOMPARE(answer(store.write(m_key, u"second"_s)), true);
    QCOMPARE(answer(store.read(m_key)), std::optional(u"second"_s));
    QCOMPARE(answer(store.remove(m_key)), true);
    QCOMPARE(answer(store.read(m_key)), std::optional<QString>());
    // Removing what is not there is not a failure.
    QCOMPARE(answer(store.remove(m_key)), true);
}

void TestKeychainStores::sessionRoundTrip()
{
    KeychainSecretStore secrets;
    KeychainSessionStore sessions(&secrets, m_key);
    const QJsonObject user{{u"objectId"_s, u"u1"_s}, {u"sessionToken"_s, u"r:token"_s}, {u"email"_s, u"a@b.c"_s}};

    QCOMPARE(answer(sessions.save(user)), true);
    QCOMPARE(answer(sessions.load()), std::optional(user));
    QCOMPARE(answer(sessions.clear()), true);
    QCOMPARE(answer(sessions.load()), std::optional<QJsonObject>());
}

void TestKeychainStores::accountsRoundTrip()
{
    SecureStorageService storage(std::make_unique<KeychainSecretStore>());
    storage.setUserId(m_key);
    Account account = Account::createBitbucketAccount(u"ATBB-sëcret"_s, u"ada@example.com"_s);
    account.username = u"ada"_s;

    QCOMPARE(answer(storage.getAccounts()).size(), 0);
    QCOMPARE(answer(storage.saveAccount(account)), true);
    account.token = u"ATBB-new"_s;
    QCOMPARE(answer(storage.saveAccount(account)), true);
    const QList<Account> stored = answer(storage.getAccounts());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toJson(), account.toJson());
    QCOMPARE(answer(storage.remove(u"accounts_"_s + m_key)), true);
}

void TestKeychainStores::unreadableSessionIsNone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("not json") << u"r:token"_s;
    QTest::newRow("array") << u"[1,2]"_s;
    QTest::newRow("empty") << QString();
}

void TestKeychainStores::unreadableSessionIsNone()
{
    QFETCH(QString, stored);
    MemorySecretStore secrets;
    QVERIFY(QCoro::waitFor(secrets.write(u"parse_session_user"_s, stored)));
    KeychainSessionStore sessions(&secrets);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"stored session is not a JSON object"_s));
    QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);
}

QTEST_GUILESS_MAIN(TestKeychainStores)
#include "tst_keychain_stores.moc"
