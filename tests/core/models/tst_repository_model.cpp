/*
 * Checks how Repository is built from the GitHub, GitLab and Bitbucket answers stored as test
 * files, which error each reader gives for a bad field, and how fromParseUserRepository splits a
 * web address into platform, owner and name. The reader tests flatten each Repository to JSON with
 * fields and compare it with an expected object, so one table can hold every platform. Each row
 * names a reader, a file, the index of a record in that file and a list of changes to that record.
 * The failure table changes one field of record 0 and compares the whole message.
 */
#include "core/models/repository.h"
#include "model_test_support.h"

#include <QTest>

using namespace korvalen;
using namespace model_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Flattens a Repository into one JSON object so QCOMPARE shows every field at once. The platform
// goes through storedText, giving text such as "Platform.github", and orNull lets a missing date
// compare equal to the QJsonValue::Null the rows expect. owner and projectName are read through
// their methods, so the derived values are checked as well as the stored ones.
QJsonObject fields(const Repository &repository)
{
    return {
        {u"platform"_s, storedText(repository.platform)},
        {u"name"_s, repository.name},
        {u"fullName"_s, repository.fullName},
        {u"owner"_s, repository.owner()},
        {u"projectName"_s, repository.projectName()},
        {u"isPrivate"_s, repository.isPrivate},
        {u"url"_s, repository.url},
        {u"updatedAt"_s, orNull(repository.updatedAt)},
    };
}

// Each Read pairs one platform's parsing function with fields, so the rows differ only in which of
// these three they pass.
const Read readGithub = reader(&Repository::fromGithubJson, fields);
const Read readGitlab = reader(&Repository::fromGitlabJson, fields);
const Read readBitbucket = reader(&Repository::fromBitbucketJson, fields);

} // namespace

class TestRepositoryModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readers_data()
    {
        // The reader columns come first, because the row lambda streams read, file, index and
        // changes into them before expected.
        addReadColumns();
        QTest::addColumn<QJsonObject>("expected");
        const auto row = [](const char *tag, const Read &read, const QString &file, int index, const Changes &changes,
                             const QJsonObject &expected) {
            QTest::newRow(tag) << read << file << index << changes << expected;
        };
        // Builds the expected object in the same shape as fields. projectName is taken as the last
        // '/' section of fullName, so "diaspora/clients/diaspora-client" expects
        // "diaspora-client".
        const auto repository = [](const char *platform, const QString &name, const QString &fullName,
                                    const QString &owner, bool isPrivate, const QString &url,
                                    const QJsonValue &updated) {
            return QJsonObject{
                {u"platform"_s, QLatin1StringView(platform)},
                {u"name"_s, name},
                {u"fullName"_s, fullName},
                {u"owner"_s, owner},
                {u"projectName"_s, fullName.section(u'/', -1)},
                {u"isPrivate"_s, isPrivate},
                {u"url"_s, url},
                {u"updatedAt"_s, updated},
            };
        };

        row("github", readGithub, u"github/repos.json"_s, 0, {},
            repository("Platform.github", u"Hello-World"_s, u"octocat/Hello-World"_s, u"octocat"_s, false,
                u"https://github.com/octocat/Hello-World"_s, u"2024-03-05T10:15:30.000Z"_s));
        // Record 1 of the GitHub file is private and has no date. Its null description must not
        // fail the read, unlike the number 3 in readFailures.
        row("github private, null description and date", readGithub, u"github/repos.json"_s, 1, {},
            repository("Platform.github", u"secret-plans"_s, u"octocat/secret-plans"_s, u"octocat"_s, true,
                u"https://github.com/octocat/secret-plans"_s, QJsonValue::Null));
        // A change with only a key drops that key, as the "found nothing" errors below show. A
        // missing private flag reads as false rather than failing.
        row("github without private flag", readGithub, u"github/repos.json"_s, 1, {{{u"private"_s}}},
            repository("Platform.github", u"secret-plans"_s, u"octocat/secret-plans"_s, u"octocat"_s, false,
                u"https://github.com/octocat/secret-plans"_s, QJsonValue::Null));
        // For a subgroup the owner is everything before the last segment, "diaspora/clients", not
        // just the first segment.
        row("gitlab subgroup keeps the whole namespace", readGitlab, u"gitlab/projects.json"_s, 0, {},
            repository("Platform.gitlab", u"Diaspora Client"_s, u"diaspora/clients/diaspora-client"_s,
                u"diaspora/clients"_s, true, u"https://gitlab.example.com/diaspora/clients/diaspora-client"_s,
                u"2024-03-05T10:15:30.000Z"_s));
        // Without web_url the url is an empty QString rather than an error.
        row("gitlab public without web_url", readGitlab, u"gitlab/projects.json"_s, 1, {},
            repository("Platform.gitlab", u"Puppet"_s, u"brightbox/puppet"_s, u"brightbox"_s, false, QString(),
                QJsonValue::Null));
        // Only visibility changes, to "internal", and the project must still read as not private,
        // like the public record it edits.
        row("gitlab internal is not private", readGitlab, u"gitlab/projects.json"_s, 1,
            {{{u"visibility"_s}, u"internal"_s}},
            repository("Platform.gitlab", u"Puppet"_s, u"brightbox/puppet"_s, u"brightbox"_s, false, QString(),
                QJsonValue::Null));
        // The Bitbucket date keeps its milliseconds, .123Z, so stored dates are compared to the
        // millisecond.
        row("bitbucket", readBitbucket, u"bitbucket/repositories.json"_s, 0, {},
            repository("Platform.bitbucket", u"Korvalen Demo"_s, u"atlassian-team/korvalen-demo"_s, u"atlassian-team"_s,
                true, u"https://bitbucket.org/atlassian-team/korvalen-demo"_s, u"2024-03-05T10:15:30.123Z"_s));
        // A Bitbucket record without links or is_private reads with an empty url and isPrivate
        // false.
        row("bitbucket without links or flag", readBitbucket, u"bitbucket/repositories.json"_s, 1, {},
            repository(
                "Platform.bitbucket", u"bare"_s, u"someone/bare"_s, u"someone"_s, false, QString(), QJsonValue::Null));
    }

    void readers()
    {
        // compareRead uses the reader columns itself, so only expected is fetched here.
        QFETCH(QJsonObject, expected);
        compareRead(expected);
    }

    void readFailures_data()
    {
        addReadColumns();
        QTest::addColumn<QString>("error");
        // Every failure row reads record 0 with exactly one change, so the message names the
        // single bad key.
        const auto row = [](const char *tag, const Read &read, const QString &file, const Change &change,
                             const QString &error) {
            QTest::newRow(tag) << read << file << 0 << Changes{change} << error;
        };
        const QString githubFile = u"github/repos.json"_s;
        const QString gitlabFile = u"gitlab/projects.json"_s;
        const QString bitbucketFile = u"bitbucket/repositories.json"_s;

        // Messages take the form key "name": expected a type, found what was there. A removed key
        // shows as "found nothing".
        row("github id", readGithub, githubFile, {{u"id"_s}}, uR"(key "id": expected an integer, found nothing)"_s);
        // An id given as the text "1" is refused, not converted.
        row("github id as text", readGithub, githubFile, {{u"id"_s}, u"1"_s},
            uR"(key "id": expected an integer, found a string)"_s);
        row("github name", readGithub, githubFile, {{u"name"_s}}, uR"(key "name": expected a string, found nothing)"_s);
        row("github full_name", readGithub, githubFile, {{u"full_name"_s}, 1},
            uR"(key "full_name": expected a string, found a number)"_s);
        row("github html_url", readGithub, githubFile, {{u"html_url"_s}},
            uR"(key "html_url": expected a string, found nothing)"_s);
        row("github private", readGithub, githubFile, {{u"private"_s}, u"no"_s},
            uR"(key "private": expected a bool, found a string)"_s);
        row("github description", readGithub, githubFile, {{u"description"_s}, 3},
            uR"(key "description": expected a string, found a number)"_s);
        row("github stars", readGithub, githubFile, {{u"stargazers_count"_s}, u"80"_s},
            uR"(key "stargazers_count": expected an integer, found a string)"_s);
        row("github updated_at", readGithub, githubFile, {{u"updated_at"_s}, u"today"_s},
            uR"(key "updated_at": expected an ISO-8601 date, found "today")"_s);
        row("gitlab id", readGitlab, gitlabFile, {{u"id"_s}}, uR"(key "id": expected an integer, found nothing)"_s);
        row("gitlab name", readGitlab, gitlabFile, {{u"name"_s}}, uR"(key "name": expected a string, found nothing)"_s);
        row("gitlab path_with_namespace", readGitlab, gitlabFile, {{u"path_with_namespace"_s}},
            uR"(key "path_with_namespace": expected a string, found nothing)"_s);
        // 1.5 is a JSON number but not an integer, so it is reported as "a number". By contrast,
        // "80" above is reported as "a string".
        row("gitlab forks", readGitlab, gitlabFile, {{u"forks_count"_s}, 1.5},
            uR"(key "forks_count": expected an integer, found a number)"_s);
        row("gitlab visibility", readGitlab, gitlabFile, {{u"visibility"_s}, true},
            uR"(key "visibility": expected a string, found a bool)"_s);
        // A date that does not parse is quoted back in the message exactly as found.
        row("gitlab last_activity_at", readGitlab, gitlabFile, {{u"last_activity_at"_s}, u"2024-03-05 noon"_s},
            uR"(key "last_activity_at": expected an ISO-8601 date, found "2024-03-05 noon")"_s);
        row("bitbucket name", readBitbucket, bitbucketFile, {{u"name"_s}},
            uR"(key "name": expected a string, found nothing)"_s);
        // Null is told apart from a missing key: the message says "found null", not "found
        // nothing".
        row("bitbucket full_name", readBitbucket, bitbucketFile, {{u"full_name"_s}, QJsonValue::Null},
            uR"(key "full_name": expected a string, found null)"_s);
        // The two-part key path is reported joined with a dot as "links.html", and the html entry
        // must be an object.
        row("bitbucket links.html", readBitbucket, bitbucketFile, {{u"links"_s, u"html"_s}, u"x"_s},
            uR"(key "links.html": expected an object, found a string)"_s);
        row("bitbucket is_private", readBitbucket, bitbucketFile, {{u"is_private"_s}, 1},
            uR"(key "is_private": expected a bool, found a number)"_s);
        row("bitbucket updated_on", readBitbucket, bitbucketFile, {{u"updated_on"_s}, u"soon"_s},
            uR"(key "updated_on": expected an ISO-8601 date, found "soon")"_s);
    }

    void readFailures()
    {
        // The whole message is compared, so any change to a reader's wording must be made in these
        // rows too.
        QFETCH(QString, error);
        QCOMPARE(readFailure(), error);
    }

    void fromParseUserRepository_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");

        // Every column goes through fromUtf8 so the rows can use plain literals. An empty literal
        // means an empty display name or an expected empty field.
        const auto row = [](const char *tag, const char *url, const char *displayName, const char *platform,
                             const char *fullName, const char *owner, const char *name) {
            QTest::newRow(tag) << QString::fromUtf8(url) << QString::fromUtf8(displayName)
                               << QString::fromUtf8(platform) << QString::fromUtf8(fullName) << QString::fromUtf8(owner)
                               << QString::fromUtf8(name);
        };
        // A trailing .git is dropped from the last segment. With an empty display name, that
        // segment becomes the name.
        row("github, .git dropped", "https://github.com/octocat/Hello-World.git", "", "Platform.github",
            "octocat/Hello-World", "octocat", "Hello-World");
        // A nonempty display name replaces the name but leaves fullName and owner as taken from
        // the address.
        row("display name wins", "https://github.com/octocat/Hello-World", "Greeter", "Platform.github",
            "octocat/Hello-World", "octocat", "Greeter");
        // GitHub addresses keep only the first two path segments, so "/tree/main" is ignored.
        row("github keeps two segments", "https://github.com/octocat/Hello-World/tree/main", "", "Platform.github",
            "octocat/Hello-World", "octocat", "Hello-World");
        row("trailing slash", "https://github.com/octocat/Hello-World/", "", "Platform.github", "octocat/Hello-World",
            "octocat", "Hello-World");
        row("bitbucket", "https://bitbucket.org/team/service.git", "", "Platform.bitbucket", "team/service", "team",
            "service");
        row("bitbucket keeps two segments", "https://bitbucket.org/team/service/src/main", "", "Platform.bitbucket",
            "team/service", "team", "service");
        row("gitlab group", "https://gitlab.com/group/project.git", "", "Platform.gitlab", "group/project", "group",
            "project");
        row("gitlab subgroup", "https://gitlab.com/group/subgroup/project.git", "", "Platform.gitlab",
            "group/subgroup/project", "group/subgroup", "project");
        // For GitLab the path stops at the "/-/" separator, giving "group/sub/project" with owner
        // "group/sub".
        row("gitlab page address stops at its separator", "https://gitlab.com/group/sub/project/-/tree/main", "",
            "Platform.gitlab", "group/sub/project", "group/sub", "project");
        // gitlab.example.com reads as GitLab, and all four segments stay in fullName, with owner
        // "a/b/c".
        row("gitlab self-hosted, nested", "https://gitlab.example.com/a/b/c/d", "Deep", "Platform.gitlab", "a/b/c/d",
            "a/b/c", "Deep");
        // Host matching ignores letter case.
        row("host letter case", "https://GitLab.com/group/project", "", "Platform.gitlab", "group/project", "group",
            "project");
        // A host that none of the rows above name falls back to GitHub rather than failing.
        row("unknown host reads as github", "https://example.org/team/tool.git", "", "Platform.github", "team/tool",
            "team", "tool");
        // With fewer than two segments nothing is filled in. The platform is still GitHub and the
        // url is still kept, as the checks below require.
        row("one segment", "https://github.com/octocat", "", "Platform.github", "", "", "");
        row("no url", "", "", "Platform.github", "", "", "");
    }

    void fromParseUserRepository()
    {
        QFETCH(QString, url);
        QFETCH(QString, displayName);
        QFETCH(QString, platform);
        QFETCH(QString, fullName);
        QFETCH(QString, owner);
        QFETCH(QString, name);

        // Whatever the input, the url is stored unchanged, and the result is always public with no
        // date.
        const Repository repository = Repository::fromParseUserRepository(url, displayName);
        QCOMPARE(storedText(repository.platform), platform);
        QCOMPARE(repository.fullName, fullName);
        QCOMPARE(repository.owner(), owner);
        QCOMPARE(repository.name, name);
        QCOMPARE(repository.url, url);
        QCOMPARE(repository.isPrivate, false);
        QVERIFY(!repository.updatedAt);
    }
};

QTEST_GUILESS_MAIN(TestRepositoryModel)
#include "tst_repository_model.moc"
