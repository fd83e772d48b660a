/*
 * Tests PullRequest::fromGithubJson, fromGitlabJson and fromBitbucketJson against fixture files,
 * checking that each platform's payload maps to the same normalized fields or fails with a keyed
 * message. fields flattens a parsed PullRequest into a QJsonObject, and pull builds the expected
 * object from a compact Expected literal. Each row carries a reader, a fixture file, an entry
 * index and edits to that entry. The support helpers take those columns and compare the outcome.
 */
#include "core/models/pull_request.h"
#include "model_test_support.h"

#include <QTest>

using namespace korvalen;
using namespace model_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// isOpen and isMerged are included as derived fields so the expected object can pin them too; an
// absent avatar or creation time becomes null.
QJsonObject fields(const PullRequest &pull)
{
    return {
        {u"id"_s, pull.id},
        {u"number"_s, pull.number},
        {u"title"_s, pull.title},
        {u"state"_s, pull.state},
        {u"author"_s, pull.author},
        {u"authorAvatarUrl"_s, orNull(pull.authorAvatarUrl)},
        {u"createdAt"_s, orNull(pull.createdAt)},
        {u"isDraft"_s, pull.isDraft},
        {u"isOpen"_s, pull.isOpen()},
        {u"isMerged"_s, pull.isMerged()},
    };
}

// Avatar, createdAt and isDraft default to null, null and false, so a row lists only what differs
// from those.
struct Expected
{
    qint64 id;
    int number;
    const char *title;
    const char *state;
    const char *author;
    QJsonValue avatar = QJsonValue::Null;
    QJsonValue createdAt = QJsonValue::Null;
    bool isDraft = false;
};

// isOpen and isMerged follow from the normalized state text alone, so "closed" or "locked" gives
// false for both.
QJsonObject pull(const Expected &e)
{
    const QString state = QString::fromUtf8(e.state);
    return {
        {u"id"_s, e.id},
        {u"number"_s, e.number},
        {u"title"_s, QString::fromUtf8(e.title)},
        {u"state"_s, state},
        {u"author"_s, QString::fromUtf8(e.author)},
        {u"authorAvatarUrl"_s, e.avatar},
        {u"createdAt"_s, e.createdAt},
        {u"isDraft"_s, e.isDraft},
        {u"isOpen"_s, state == "open"_L1},
        {u"isMerged"_s, state == "merged"_L1},
    };
}

// One Read per platform, each pairing that platform's parser with fields so that every row
// compares the same shape.
const Read readGithub = reader(&PullRequest::fromGithubJson, fields);
const Read readGitlab = reader(&PullRequest::fromGitlabJson, fields);
const Read readBitbucket = reader(&PullRequest::fromBitbucketJson, fields);

const QString githubPulls = u"github/pulls.json"_s;
const QString gitlabMerges = u"gitlab/merge_requests.json"_s;
const QString bitbucketPulls = u"bitbucket/pullrequests.json"_s;

} // namespace

class TestPullRequestModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readers_data()
    {
        addReadColumns();
        QTest::addColumn<QJsonObject>("expected");
        const auto row = [](const char *tag, const Read &read, const QString &file, int index, const Changes &changes,
                             const Expected &expected) {
            QTest::newRow(tag) << read << file << index << changes << pull(expected);
        };
        const QString octocat = u"https://github.com/images/error/octocat_happy.gif"_s;

        row("github open draft", readGithub, githubPulls, 0, {},
            {1347, 42, "Amazing new feature", "open", "octocat", octocat, u"2024-03-01T08:00:00.000Z"_s, true});
        // A merged GitHub pull is expected to read as closed. 2147483648 is one past the 32-bit
        // maximum, so the id must be 64-bit. A pull with no user gets author "Unknown" and a null
        // avatar.
        row("github merged reads closed, 64-bit id, no user", readGithub, githubPulls, 1, {},
            {2147483648LL, 41, "Merged long ago", "closed", "Unknown", QJsonValue::Null,
                u"2024-01-01T00:00:00.000Z"_s});
        // GitLab's opened state normalizes to open, while merged and closed keep their names and
        // locked is kept as its own state.
        row("gitlab opened", readGitlab, gitlabMerges, 0, {},
            {84, 3, "Draft: subgroup support", "open", "admin", u"https://gitlab.example.com/uploads/admin.png"_s,
                u"2024-03-01T04:30:00.000Z"_s, true});
        row("gitlab merged", readGitlab, gitlabMerges, 1, {}, {85, 4, "Merged one", "merged", "dev"});
        row("gitlab closed", readGitlab, gitlabMerges, 2, {}, {86, 5, "Closed one", "closed", "Unknown"});
        row("gitlab locked kept", readGitlab, gitlabMerges, 3, {}, {87, 6, "Locked one", "locked", "Unknown"});
        // A change holding only a key removes it, as the "found nothing" messages in the failure
        // rows confirm; for GitLab a missing state yields an empty state string rather than a
        // failure.
        row("gitlab without state", readGitlab, gitlabMerges, 3, {{{u"state"_s}}},
            {87, 6, "Locked one", "", "Unknown"});
        // Bitbucket's upper-case OPEN and MERGED map to open and merged. DECLINED and SUPERSEDED
        // in any letter case map to closed. Any other value, such as QUEUED, is just lower-cased.
        row("bitbucket OPEN, nickname", readBitbucket, bitbucketPulls, 0, {},
            {7, 7, "Add the review screen", "open", "ada", u"https://secure.gravatar.com/avatar/ada.png"_s,
                u"2024-03-05T10:15:30.123Z"_s});
        row("bitbucket MERGED, username first", readBitbucket, bitbucketPulls, 1, {},
            {6, 6, "Merged", "merged", "grace"});
        row("bitbucket DECLINED", readBitbucket, bitbucketPulls, 2, {}, {5, 5, "Declined", "closed", "Unknown"});
        row("bitbucket superseded, lower case", readBitbucket, bitbucketPulls, 3, {},
            {4, 4, "Superseded", "closed", "Unknown"});
        row("bitbucket superseded, mixed case", readBitbucket, bitbucketPulls, 3, {{{u"state"_s}, u"SuperSeded"_s}},
            {4, 4, "Superseded", "closed", "Unknown"});
        row("bitbucket unknown state lower-cased", readBitbucket, bitbucketPulls, 3, {{{u"state"_s}, u"QUEUED"_s}},
            {4, 4, "Superseded", "queued", "Unknown"});
        // Bitbucket pulls always read as non-drafts, so even a draft key set to true gives isDraft
        // false.
        row("bitbucket never draft", readBitbucket, bitbucketPulls, 2, {{{u"draft"_s}, true}},
            {5, 5, "Declined", "closed", "Unknown"});
    }

    void readers()
    {
        QFETCH(QJsonObject, expected);
        compareRead(expected);
    }

    // Each row edits entry 0 of a fixture with a single Change and expects readFailure to return
    // exactly the given message.
    void readFailures_data()
    {
        addReadColumns();
        QTest::addColumn<QString>("error");
        const auto row = [](const char *tag, const Read &read, const QString &file, const Change &change,
                             const QString &error) {
            QTest::newRow(tag) << read << file << 0 << Changes{change} << error;
        };

        row("github id", readGithub, githubPulls, {{u"id"_s}}, uR"(key "id": expected an integer, found nothing)"_s);
        row("github id with a fraction", readGithub, githubPulls, {{u"id"_s}, 1.5},
            uR"(key "id": expected an integer, found a number)"_s);
        row("github number", readGithub, githubPulls, {{u"number"_s}, u"42"_s},
            uR"(key "number": expected an integer, found a string)"_s);
        // An explicit null is reported as "found null", distinct from a removed key, which is
        // reported as "found nothing".
        row("github title", readGithub, githubPulls, {{u"title"_s}, QJsonValue::Null},
            uR"(key "title": expected a string, found null)"_s);
        row("github state", readGithub, githubPulls, {{u"state"_s}},
            uR"(key "state": expected a string, found nothing)"_s);
        row("github html_url", readGithub, githubPulls, {{u"html_url"_s}},
            uR"(key "html_url": expected a string, found nothing)"_s);
        // A date that fails to parse is quoted in the message, so the text the row stored
        // reappears verbatim.
        row("github updated_at", readGithub, githubPulls, {{u"updated_at"_s}, u"later"_s},
            uR"(key "updated_at": expected an ISO-8601 date, found "later")"_s);
        row("github draft", readGithub, githubPulls, {{u"draft"_s}, u"yes"_s},
            uR"(key "draft": expected a bool, found a string)"_s);
        row("github user as text", readGithub, githubPulls, {{u"user"_s}, u"octocat"_s},
            uR"(key "user": expected an object, found a string)"_s);
        row("gitlab id", readGitlab, gitlabMerges, {{u"id"_s}}, uR"(key "id": expected an integer, found nothing)"_s);
        row("gitlab iid", readGitlab, gitlabMerges, {{u"iid"_s}},
            uR"(key "iid": expected an integer, found nothing)"_s);
        row("gitlab title", readGitlab, gitlabMerges, {{u"title"_s}},
            uR"(key "title": expected a string, found nothing)"_s);
        row("gitlab state", readGitlab, gitlabMerges, {{u"state"_s}, 1},
            uR"(key "state": expected a string, found a number)"_s);
        row("gitlab web_url", readGitlab, gitlabMerges, {{u"web_url"_s}, 1},
            uR"(key "web_url": expected a string, found a number)"_s);
        row("gitlab updated_at", readGitlab, gitlabMerges, {{u"updated_at"_s}, u"later"_s},
            uR"(key "updated_at": expected an ISO-8601 date, found "later")"_s);
        row("bitbucket id", readBitbucket, bitbucketPulls, {{u"id"_s}, u"7"_s},
            uR"(key "id": expected an integer, found a string)"_s);
        row("bitbucket title", readBitbucket, bitbucketPulls, {{u"title"_s}},
            uR"(key "title": expected a string, found nothing)"_s);
        row("bitbucket updated_on", readBitbucket, bitbucketPulls, {{u"updated_on"_s}, u"later"_s},
            uR"(key "updated_on": expected an ISO-8601 date, found "later")"_s);
        row("bitbucket created_on", readBitbucket, bitbucketPulls, {{u"created_on"_s}, u"earlier"_s},
            uR"(key "created_on": expected an ISO-8601 date, found "earlier")"_s);
    }

    void readFailures()
    {
        QFETCH(QString, error);
        QCOMPARE(readFailure(), error);
    }
};

QTEST_GUILESS_MAIN(TestPullRequestModel)
#include "tst_pull_request_model.moc"
