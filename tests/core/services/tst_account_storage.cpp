#include "core/services/secure_storage_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

namespace {

Account account(Platform platform, const QString &username, const QString &token)
{
    Account result = platform == Platform::bitbucket
        ? Account::createBitbucketAccount(token, username + u"@example.com"_s)
        : platform == Platform::gitlab ? Account::createGitlabAccount(token)
                                       : Account::createGithubAccount(username);
    result.username = username;
    result.token = token;
    return result;
}

QStringList describe(const QList<Account> &accounts)
{
    QStringList lines;
    for (const Account &stored : accounts) {
        lines << stored.getAccountName() + u' ' + stored.token;
    }
    return lines;
}

template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The text of what reading the accounts threw, "" for nothing.
QCoro::Task<QString> readFailure(SecureStorageService *storage)
{
    try {
        co_await storage->getAccounts();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

class TestAccountStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAccount_data();
    void saveAccount();
    void accountsBelongToTheSignedInUser();
    void storedForm();
    void nothingStoredIsNoAccounts_data();
    void nothingStoredIsNoAccounts();
    void unreadableListThrows();
};

void TestAccountStorage::saveAccount_data()
{
    QTest::addColumn<QList<Account>>("saved");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("same name, same platform: replaced") << QList{account(Platform::github, u"ada"_s, u"t1"_s),
        account(Platform::github, u"ada"_s, u"t2"_s)} << QStringList{u"ada@github.com t2"_s};
    QTest::newRow("same name, other platform: both") << QList{account(Platform::github, u"ada"_s, u"t1"_s),
        account(Platform::gitlab, u"ada"_s, u"t2"_s)} << QStringList{u"ada@github.com t1"_s, u"ada@gitlab.com t2"_s};
    QTest::newRow("replaced goes last") << QList{account(Platform::github, u"ada"_s, u"t1"_s),
        account(Platform::bitbucket, u"bob"_s, u"t2"_s), account(Platform::github, u"ada"_s, u"t3"_s)}
                                        << QStringList{u"bob@bitbucket.org t2"_s, u"ada@github.com t3"_s};
}

void TestAccountStorage::saveAccount()
{
    QFETCH(QList<Account>, saved);
    QFETCH(QStringList, expected);
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    storage.setUserId(u"user1"_s);

    for (const Account &one : saved) {
        QVERIFY(await(storage.saveAccount(one)));
    }

    QCOMPARE(describe(await(storage.getAccounts())), expected);
}

void TestAccountStorage::accountsBelongToTheSignedInUser()
{
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    storage.setUserId(u"user1"_s);
    QVERIFY(await(storage.saveAccount(account(Platform::github, u"ada"_s, u"t1"_s))));
    storage.setUserId(u"user2"_s);
    QVERIFY(await(storage.saveAccount(account(Platform::gitlab, u"bob"_s, u"t2"_s))));

    storage.setUserId(std::nullopt);
    QCOMPARE(storage.accountsKey(), u"accounts"_s);
    QCOMPARE(describe(await(storage.getAccounts())), QStringList());

    storage.setUserId(u"user1"_s);
    QCOMPARE(storage.accountsKey(), u"accounts_user1"_s);
    QCOMPARE(describe(await(storage.getAccounts())), QStringList{u"ada@github.com t1"_s});
    storage.setUserId(u"user2"_s);
    QCOMPARE(describe(await(storage.getAccounts())), QStringList{u"bob@gitlab.com t2"_s});
}

void TestAccountStorage::storedForm()
{
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    storage.setUserId(u"user1"_s);
    Account first = account(Platform::bitbucket, u"ada"_s, u"t1"_s);
    first.avatarUrl = u"https://bb.example/ada.png"_s;
    QVERIFY(await(storage.saveAccounts({first, account(Platform::github, u"bob"_s, u"t2"_s)})));

    const std::optional<QString> stored = await(storage.getString(u"accounts_user1"_s));
    QVERIFY(stored);
    const QJsonArray array = QJsonDocument::fromJson(stored->toUtf8()).array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array.at(0).toObject(), first.toJson());
    QCOMPARE(array.at(1).toObject().value("username"_L1).toString(), u"bob"_s);
}

void TestAccountStorage::nothingStoredIsNoAccounts_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::newRow("absent") << std::optional<QString>();
    QTest::newRow("empty") << std::optional(QString());
    QTest::newRow("empty list") << std::optional(u"[]"_s);
}

void TestAccountStorage::nothingStoredIsNoAccounts()
{
    QFETCH(std::optional<QString>, stored);
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    if (stored) {
        QVERIFY(await(storage.saveString(u"accounts"_s, *stored)));
    }
    QCOMPARE(await(storage.getAccounts()).size(), 0);
}

void TestAccountStorage::unreadableListThrows()
{
    SecureStorageService storage(std::make_unique<MemorySecretStore>());
    QVERIFY(await(storage.saveString(u"accounts"_s, u"{not json"_s)));
    QCOMPARE(await(readFailure(&storage)), u"The stored accounts are not a JSON array."_s);
}

QTEST_GUILESS_MAIN(TestAccountStorage)
#include "tst_account_storage.moc"
