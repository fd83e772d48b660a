/*
 * Tests the Account model's stored form and helpers: the stored texts for the platform and
 * authentication enums, how Account::fromJson reads a stored object and toJson writes it back, the
 * exact messages for keys of the wrong type, the display name built from platform web hosts, and
 * what each factory sets. Each data-driven slot has a _data method that adds rows and a same-named
 * method that fetches and checks them. The local helpers build a full stored object and replace
 * one key, so each row differs from a base object in one place. Records are compared as compact
 * JSON text, so a mismatch shows both whole objects.
 */
#include "core/models/account.h"
#include "model_test_support.h"

#include <QTest>

using namespace korvalen;
using namespace model_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a stored account with all seven keys; refreshToken and avatarUrl take a QJsonValue so a
// row can pass Null where the other keys are always text.
QJsonObject stored(const char *platform, const char *authentication, const char *username, const char *token,
    const QJsonValue &refreshToken, const QJsonValue &avatarUrl, const char *email)
{
    return {
        {u"platform"_s, QString::fromUtf8(platform)},
        {u"authentication"_s, QString::fromUtf8(authentication)},
        {u"username"_s, QString::fromUtf8(username)},
        {u"token"_s, QString::fromUtf8(token)},
        {u"refreshToken"_s, refreshToken},
        {u"avatarUrl"_s, avatarUrl},
        {u"email"_s, QString::fromUtf8(email)},
    };
}

// Returns a copy with one top-level key set, or removed when value is Undefined, by treating the
// key as a one-step path for applied().
QJsonObject with(QJsonObject json, const QString &key, const QJsonValue &value)
{
    return applied(std::move(json), {key}, value);
}

} // namespace

class TestAccountModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedTexts_data()
    {
        // Rows give the enum as an int and storedTexts casts it back, so each row checks that 0, 1
        // and 2 map to these texts.
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("platformText");
        // Dispatch code picks the platform service by this index.
        QTest::newRow("github") << 0 << u"Platform.github"_s;
        QTest::newRow("bitbucket") << 1 << u"Platform.bitbucket"_s;
        QTest::newRow("gitlab") << 2 << u"Platform.gitlab"_s;
    }

    void storedTexts()
    {
        QFETCH(int, platform);
        QFETCH(QString, platformText);
        // Checks both directions, enum to text and text back to the same enum, so a change on
        // either side fails here.
        QCOMPARE(storedText(static_cast<Platform>(platform)), platformText);
        QCOMPARE(fromStoredText<Platform>(platformText), std::optional(static_cast<Platform>(platform)));
    }

    void authenticationTexts()
    {
        QCOMPARE(storedText(Authentication::basic), u"Authentication.basic"_s);
        QCOMPARE(storedText(Authentication::oauth2), u"Authentication.oauth2"_s);
        QCOMPARE(fromStoredText<Authentication>(u"Authentication.basic"_s), std::optional(Authentication::basic));
        // fromStoredText gives no value for a name without its prefix; the storedForm rows show
        // fromJson turning such gaps into defaults.
        QCOMPARE(fromStoredText<Authentication>(u"basic"_s), std::nullopt);
    }

    void storedForm_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QJsonObject>("rewritten");

        // Two base objects: one with a null refresh token and an avatar, one with a refresh token,
        // a null avatar and an empty email, so both nullable keys are seen both null and set.
        const QJsonObject bitbucket = stored("Platform.bitbucket", "Authentication.basic", "ada", "api-token",
            QJsonValue::Null, u"https://bitbucket.org/ada.png"_s, "ada@example.com");
        const QJsonObject github = stored("Platform.github", "Authentication.oauth2", "octocat", "gho_access",
            u"ghr_refresh"_s, QJsonValue::Null, "");

        // A well-formed object must come back from fromJson then toJson unchanged.
        QTest::newRow("bitbucket, basic") << bitbucket << bitbucket;
        QTest::newRow("github with refresh token") << github << github;
        // An unknown platform code and a bare platform name both read as GitHub, and the rewrite
        // stores that fallback, not the original text.
        QTest::newRow("unknown platform reads as github") << with(bitbucket, u"platform"_s, u"Platform.sourcehut"_s)
                                                          << with(bitbucket, u"platform"_s, u"Platform.github"_s);
        QTest::newRow("platform without prefix reads as github")
            << with(bitbucket, u"platform"_s, u"gitlab"_s) << with(bitbucket, u"platform"_s, u"Platform.github"_s);
        // An empty authentication text falls back to oauth2 the same way, and the rewrite stores
        // Authentication.oauth2.
        QTest::newRow("empty authentication reads as oauth2") << with(
            bitbucket, u"authentication"_s, u""_s) << with(bitbucket, u"authentication"_s, u"Authentication.oauth2"_s);
        // Only username and token are required; on rewrite every other key gets its default:
        // GitHub, oauth2, null refresh token and avatar, empty email.
        QTest::newRow("only the required keys") << QJsonObject{{u"username"_s, u"dev"_s}, {u"token"_s, u"glpat-x"_s}}
                                                << stored("Platform.github", "Authentication.oauth2", "dev", "glpat-x",
                                                       QJsonValue::Null, QJsonValue::Null, "");
    }

    void storedForm()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QJsonObject, rewritten);
        // Compares the rewritten object as compact JSON text, so a failure shows both records in
        // full.
        QCOMPARE(text(Account::fromJson(json).toJson()), text(rewritten));
    }

    void storedFormFailures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        // An Undefined value removes the key, so this row checks the message for a missing
        // required key, worded as found nothing.
        QTest::newRow("username") << u"username"_s << QJsonValue(QJsonValue::Undefined)
                                  << uR"(key "username": expected a string, found nothing)"_s;
        QTest::newRow("token") << u"token"_s << QJsonValue(5) << uR"(key "token": expected a string, found a number)"_s;
        // refreshToken and email may be null or absent, as the storedForm rows show, yet a value
        // of another JSON type is still an error.
        QTest::newRow("refreshToken") << u"refreshToken"_s << QJsonValue(true)
                                      << uR"(key "refreshToken": expected a string, found a bool)"_s;
        QTest::newRow("email") << u"email"_s << QJsonValue(QJsonObject())
                               << uR"(key "email": expected a string, found an object)"_s;
    }

    void storedFormFailures()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // Starts from a valid GitLab account's stored form and changes one key, so that key is the
        // only cause of failure.
        const QJsonObject json = with(Account::createGitlabAccount(u"glpat-x"_s).toJson(), key, value);
        try {
            Account::fromJson(json);
            // Reached only if fromJson did not throw; an exception other than ModelReadError is
            // not caught here.
            QFAIL("read succeeded");
        } catch (const ModelReadError &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), error);
        }
    }

    void accountName_data()
    {
        QTest::addColumn<QJsonObject>("account");
        QTest::addColumn<PlatformWebHosts>("hosts");
        QTest::addColumn<QString>("name");
        // Each row's account comes from the GitHub factory with only the platform swapped, so the
        // expected names differ only by host.
        const auto account = [](Platform platform) {
            Account a = Account::createGithubAccount(u"dev"_s);
            a.platform = platform;
            return a.toJson();
        };
        // One self-hosted web host per platform; rows given a default PlatformWebHosts expect the
        // public hosts instead.
        const PlatformWebHosts selfHosted{u"github.corp"_s, u"bitbucket.corp"_s, u"gitlab.corp"_s};

        QTest::newRow("github") << account(Platform::github) << PlatformWebHosts() << u"dev@github.com"_s;
        QTest::newRow("bitbucket") << account(Platform::bitbucket) << PlatformWebHosts() << u"dev@bitbucket.org"_s;
        QTest::newRow("gitlab") << account(Platform::gitlab) << PlatformWebHosts() << u"dev@gitlab.com"_s;
        // With self-hosted hosts set, the name uses the entry for the account's own platform, here
        // the GitLab and Bitbucket ones.
        QTest::newRow("self-hosted gitlab") << account(Platform::gitlab) << selfHosted << u"dev@gitlab.corp"_s;
        QTest::newRow("self-hosted bitbucket") << account(Platform::bitbucket) << selfHosted << u"dev@bitbucket.corp"_s;
    }

    void accountName()
    {
        QFETCH(QJsonObject, account);
        QFETCH(PlatformWebHosts, hosts);
        QFETCH(QString, name);
        // The account passes through its stored form first, so the name is built from what
        // fromJson reads back.
        QCOMPARE(Account::fromJson(account).getAccountName(hosts), name);
    }

    void factories_data()
    {
        QTest::addColumn<QJsonObject>("account");
        QTest::addColumn<QJsonObject>("expected");
        // The expected objects show the split: the GitHub factory takes a username and leaves the
        // token empty, the GitLab one takes a token and leaves the username empty, and the
        // Bitbucket one takes a token and an email and uses basic authentication.
        QTest::newRow("github") << Account::createGithubAccount(u"octocat"_s).toJson()
                                << stored("Platform.github", "Authentication.oauth2", "octocat", "", QJsonValue::Null,
                                       QJsonValue::Null, "");
        QTest::newRow("gitlab") << Account::createGitlabAccount(u"glpat-x"_s).toJson()
                                << stored("Platform.gitlab", "Authentication.oauth2", "", "glpat-x", QJsonValue::Null,
                                       QJsonValue::Null, "");
        QTest::newRow("bitbucket") << Account::createBitbucketAccount(u"api-token"_s, u"ada@example.com"_s).toJson()
                                   << stored("Platform.bitbucket", "Authentication.basic", "", "api-token",
                                          QJsonValue::Null, QJsonValue::Null, "ada@example.com");
    }

    void factories()
    {
        QFETCH(QJsonObject, account);
        QFETCH(QJsonObject, expected);
        // Compares the factory's stored form with a full expected object, so any extra, missing or
        // changed key fails.
        QCOMPARE(text(account), text(expected));
    }
};

// Creates a QCoreApplication rather than a GUI application and runs every test slot of the class.
QTEST_GUILESS_MAIN(TestAccountModel)
#include "tst_account_model.moc"
