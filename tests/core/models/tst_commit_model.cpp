/*
 * Tests how Commit and CommitFile read GitHub, GitLab and Bitbucket JSON, how a short hash is cut
 * from a sha, and how CommitFile's stored form is rewritten. Each reader wraps a platform's reader
 * with a fields() overload that flattens the result, and commit() and file() build the expected
 * records, so each row compares one whole record as compact JSON. addRow and addFailure stream
 * values in the column order set by addReadColumns, and failure rows always edit item 0 with one
 * change. Reader rows also show the fallbacks used when keys are removed, and failure rows give
 * the exact ModelReadError text.
 */
#include "core/models/commit.h"
#include "core/models/commit_file.h"
#include "model_test_support.h"

#include <QTest>

#include <stdexcept>

using namespace korvalen;
using namespace model_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Flattens the Commit fields under test; a missing avatar or date becomes null.
QJsonObject fields(const Commit &commit)
{
    return {
        {u"sha"_s, commit.sha},
        {u"message"_s, commit.message},
        {u"author"_s, commit.author},
        {u"authorAvatarUrl"_s, orNull(commit.authorAvatarUrl)},
        {u"date"_s, orNull(commit.date)},
    };
}

// Also records isAdded() and isRenamed(), so each row checks those flags against the status text.
QJsonObject fields(const CommitFile &file)
{
    return {
        {u"filename"_s, file.filename},
        {u"status"_s, file.status},
        {u"additions"_s, file.additions},
        {u"deletions"_s, file.deletions},
        {u"changes"_s, file.changes},
        {u"patch"_s, orNull(file.patch)},
        {u"isAdded"_s, file.isAdded()},
        {u"isRenamed"_s, file.isRenamed()},
    };
}

// Builds an expected commit; sha is a plain char string turned into text as Latin-1.
QJsonObject commit(
    const char *sha, const QString &message, const QString &author, const QJsonValue &avatar, const QJsonValue &date)
{
    return {
        {u"sha"_s, QLatin1StringView(sha)},
        {u"message"_s, message},
        {u"author"_s, author},
        {u"authorAvatarUrl"_s, avatar},
        {u"date"_s, date},
    };
}

// changes is always expected to equal additions plus deletions, and both flags follow from status;
// for example 2 additions and 1 deletion expect changes 3 with both flags false for modified.
QJsonObject file(const QString &filename, const QString &status, int additions, int deletions, const QJsonValue &patch)
{
    return {
        {u"filename"_s, filename},
        {u"status"_s, status},
        {u"additions"_s, additions},
        {u"deletions"_s, deletions},
        {u"changes"_s, additions + deletions},
        {u"patch"_s, patch},
        {u"isAdded"_s, status == "added"_L1},
        {u"isRenamed"_s, status == "renamed"_L1},
    };
}

// Values must be streamed in the order of the columns added by addReadColumns, then expected.
void addRow(const char *tag, const Read &read, const QString &dataFile, int index, const Changes &changes,
    const QJsonObject &expected)
{
    QTest::newRow(tag) << read << dataFile << index << changes << expected;
}

// Failure rows always read item 0 and apply exactly one change.
void addFailure(const char *tag, const Read &read, const QString &dataFile, const Change &change, const QString &error)
{
    QTest::newRow(tag) << read << dataFile << 0 << Changes{change} << error;
}

// Each lambda picks the fields() overload for its type; the overloaded name alone could not be
// deduced as the reader template's Fields parameter.
const Read readGithubCommit = reader(&Commit::fromGithubJson, [](const Commit &c) { return fields(c); });
const Read readGitlabCommit = reader(&Commit::fromGitlabJson, [](const Commit &c) { return fields(c); });
const Read readBitbucketCommit = reader(&Commit::fromBitbucketJson, [](const Commit &c) { return fields(c); });
const Read readGithubFile = reader(&CommitFile::fromGithubJson, [](const CommitFile &f) { return fields(f); });
const Read readGitlabFile = reader(&CommitFile::fromGitlabJson, [](const CommitFile &f) { return fields(f); });
const Read readBitbucketFile = reader(&CommitFile::fromBitbucketJson, [](const CommitFile &f) { return fields(f); });

const QString octocatAvatar = u"https://github.com/images/error/octocat_happy.gif"_s;
const QString adaAvatar = u"https://secure.gravatar.com/avatar/ada.png"_s;

} // namespace

class TestCommitModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One canned answer per platform serves all its rows, with Changes making the variants.
    void commitReaders_data()
    {
        addReadColumns();
        QTest::addColumn<QJsonObject>("expected");
        const QString github = u"github/commits.json"_s;
        const QString gitlab = u"gitlab/commits.json"_s;
        const QString bitbucket = u"bitbucket/commits.json"_s;

        // A linked author has an avatar; the unlinked one below keeps its name but has a null
        // avatar.
        addRow("github, linked author", readGithubCommit, github, 0, {},
            commit("6dcb09b5b57875f334f61aebed695e2e4193db5e", u"Fix all the bugs\n\nAnd explain why in the body."_s,
                u"Monalisa Octocat"_s, octocatAvatar, u"2024-03-05T10:15:30.000Z"_s));
        addRow("github, unlinked author", readGithubCommit, github, 1, {},
            commit("7638417db6d59f3c431d3e1f261cc637155684cd", u"Update README"_s, u"Someone Unlinked"_s,
                QJsonValue::Null, u"2024-03-04T21:59:59.000Z"_s));
        // Removing commit.author leaves the author Unknown and the date null, so the date is read
        // from that same object.
        addRow("github, no commit author", readGithubCommit, github, 1, {{{u"commit"_s, u"author"_s}}},
            commit("7638417db6d59f3c431d3e1f261cc637155684cd", u"Update README"_s, u"Unknown"_s, QJsonValue::Null,
                QJsonValue::Null));
        // GitLab rows expect a null avatar even when an author name is read.
        addRow("gitlab", readGitlabCommit, gitlab, 0, {},
            commit("ed899a2f4b50b4370feeea94676502b42383c746",
                u"Replace sanitize with escape once\n\nBecause escaping twice breaks links."_s, u"Example User"_s,
                QJsonValue::Null, u"2024-03-05T08:30:00.000Z"_s));
        // A bare GitLab item gives an empty message, author Unknown and a null date.
        addRow("gitlab, bare", readGitlabCommit, gitlab, 1, {},
            commit("6104942438c14ec7bd21c6cd5bd995272b3faff6", QString(), u"Unknown"_s, QJsonValue::Null,
                QJsonValue::Null));
        // Bitbucket item 0 keeps the raw author text, name and email together, and the message
        // keeps its trailing newline.
        addRow("bitbucket, raw author", readBitbucketCommit, bitbucket, 0, {},
            commit("61d9e64348f9da407e62f64726337fd3bb24b466", u"Add the review screen\n"_s,
                u"Ada Lovelace <ada@example.com>"_s, adaAvatar, u"2024-03-05T10:15:30.000Z"_s));
        // Item 1 has user data but no raw author text, and reads with the user's name, a null
        // avatar and an empty message.
        addRow("bitbucket, user only", readBitbucketCommit, bitbucket, 1, {},
            commit("e8f2d9d6c9a77b0e0b4e5f9c2a1b3c4d5e6f7a8b", QString(), u"Grace H."_s, QJsonValue::Null,
                u"2024-03-05T01:00:00.000Z"_s));
        // Removing the whole author object gives Unknown but keeps the date, which Bitbucket holds
        // outside author.
        addRow("bitbucket, no author", readBitbucketCommit, bitbucket, 1, {{{u"author"_s}}},
            commit("e8f2d9d6c9a77b0e0b4e5f9c2a1b3c4d5e6f7a8b", QString(), u"Unknown"_s, QJsonValue::Null,
                u"2024-03-05T01:00:00.000Z"_s));
    }

    void commitReaders()
    {
        QFETCH(QJsonObject, expected);
        // compareRead fetches the other columns itself.
        compareRead(expected);
    }

    // Each row removes or retypes one key of item 0 and expects the full message, quotes included.
    void commitReadFailures_data()
    {
        addReadColumns();
        QTest::addColumn<QString>("error");
        const QString github = u"github/commits.json"_s;
        const QString gitlab = u"gitlab/commits.json"_s;
        const QString bitbucket = u"bitbucket/commits.json"_s;

        // A required key that is removed fails with found nothing; the message names the key
        // alone, as message rather than commit.message shows below.
        addFailure(
            "github sha", readGithubCommit, github, {{u"sha"_s}}, uR"(key "sha": expected a string, found nothing)"_s);
        addFailure("github commit", readGithubCommit, github, {{u"commit"_s}},
            uR"(key "commit": expected an object, found nothing)"_s);
        addFailure("github message", readGithubCommit, github, {{u"commit"_s, u"message"_s}},
            uR"(key "message": expected a string, found nothing)"_s);
        addFailure("github html_url", readGithubCommit, github, {{u"html_url"_s}, 1},
            uR"(key "html_url": expected a string, found a number)"_s);
        // A string where the author object should be is rejected rather than read as a name.
        addFailure("github author as text", readGithubCommit, github, {{u"author"_s}, u"octocat"_s},
            uR"(key "author": expected an object, found a string)"_s);
        // The date message uses the dotted path author.date, unlike the message key above.
        addFailure("github date", readGithubCommit, github, {{u"commit"_s, u"author"_s, u"date"_s}, u"5 March"_s},
            uR"(key "author.date": expected an ISO-8601 date, found "5 March")"_s);
        addFailure(
            "gitlab id", readGitlabCommit, gitlab, {{u"id"_s}}, uR"(key "id": expected a string, found nothing)"_s);
        // GitLab ids must be strings: a number is rejected rather than converted.
        addFailure("gitlab id as number", readGitlabCommit, gitlab, {{u"id"_s}, 7},
            uR"(key "id": expected a string, found a number)"_s);
        addFailure("gitlab author_email", readGitlabCommit, gitlab, {{u"author_email"_s}, 7},
            uR"(key "author_email": expected a string, found a number)"_s);
        addFailure("gitlab web_url", readGitlabCommit, gitlab, {{u"web_url"_s}, false},
            uR"(key "web_url": expected a string, found a bool)"_s);
        // Hour 25 has the ISO-8601 shape but is not a valid time, and must still be rejected.
        addFailure("gitlab committed_date", readGitlabCommit, gitlab,
            {{u"committed_date"_s}, u"2024-03-05T25:00:00Z"_s},
            uR"(key "committed_date": expected an ISO-8601 date, found "2024-03-05T25:00:00Z")"_s);
        addFailure("bitbucket hash", readBitbucketCommit, bitbucket, {{u"hash"_s}},
            uR"(key "hash": expected a string, found nothing)"_s);
        // A number in author.raw fails, while removing author entirely falls back to Unknown in
        // the reader rows.
        addFailure("bitbucket raw author", readBitbucketCommit, bitbucket, {{u"author"_s, u"raw"_s}, 1},
            uR"(key "author.raw": expected a string, found a number)"_s);
        // Bitbucket's date is read from the top-level date key, and free text there fails.
        addFailure("bitbucket date", readBitbucketCommit, bitbucket, {{u"date"_s}, u"now"_s},
            uR"(key "date": expected an ISO-8601 date, found "now")"_s);
    }

    void commitReadFailures()
    {
        QFETCH(QString, error);
        QCOMPARE(readFailure(), error);
    }

    void shortSha_data()
    {
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("expected");
        // shortSha keeps the first seven characters without changing case, and a sha of exactly
        // seven comes back whole.
        QTest::newRow("40 characters, case kept") << u"AbCdEf0123456789abcdef0123456789ABCDEF01"_s << u"AbCdEf0"_s;
        QTest::newRow("exactly 7") << u"1234567"_s << u"1234567"_s;
    }

    void shortSha()
    {
        QFETCH(QString, sha);
        QFETCH(QString, expected);
        // Only sha is set on a default Commit before shortSha is called.
        Commit commit;
        commit.sha = sha;
        QCOMPARE(commit.shortSha(), expected);
    }

    void shortShaOfShortHashIsAnError()
    {
        Commit commit;
        commit.sha = u"123456"_s;
        // A sha shorter than seven characters throws std::out_of_range instead of returning a
        // shorter text.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, commit.shortSha());
    }

    void fileReaders_data()
    {
        addReadColumns();
        QTest::addColumn<QJsonObject>("expected");
        // GitHub pull request files, a GitLab commit diff and a Bitbucket diffstat all read into
        // CommitFile.
        const QString github = u"github/pull_files.json"_s;
        const QString gitlab = u"gitlab/commit_diff.json"_s;
        const QString bitbucket = u"bitbucket/diffstat.json"_s;
        // Lines starting with --- or +++ inside the hunk look like file headers; the row expects
        // them not counted, giving 1 addition and 1 deletion rather than 2 and 2.
        const QString gitlabFirstDiff =
            u"@@ -1,4 +1,4 @@\n context\n-old line\n--- looks like a file header\n+new line\n+++ looks like a file header\n context"_s;

        addRow("github modified", readGithubFile, github, 0, {},
            file(u"src/main.cpp"_s, u"modified"_s, 2, 1,
                u"@@ -1,3 +1,4 @@\n #include <cstdio>\n-int main() { return 1; }\n+int main()\n+{ return 0; }"_s));
        // GitHub counts come from the JSON, not the patch: the added file expects 100 additions
        // while its patch holds one line.
        addRow("github added", readGithubFile, github, 1, {},
            file(u"docs/guide.md"_s, u"added"_s, 100, 0, u"@@ -0,0 +1 @@\n+# Guide"_s));
        // A binary file has no patch, so patch is null and the counts are zero.
        addRow("github binary, no patch", readGithubFile, github, 2, {},
            file(u"assets/logo.png"_s, u"modified"_s, 0, 0, QJsonValue::Null));
        // A rename is recognised from the status text, which sets isRenamed.
        addRow("github renamed", readGithubFile, github, 3, {},
            file(u"src/new_name.cpp"_s, u"renamed"_s, 0, 3, u"@@ -10,3 +10,0 @@\n-a\n-b\n-c"_s));
        // An unknown status such as copied is kept as text, and both flags stay false.
        addRow("github status kept as given", readGithubFile, github, 2, {{{u"status"_s}, u"copied"_s}},
            file(u"assets/logo.png"_s, u"copied"_s, 0, 0, QJsonValue::Null));
        // additions removed, deletions null and changes removed all read as 0, and changes is
        // still expected as 0.
        addRow("github counts absent or null", readGithubFile, github, 1,
            {{{u"additions"_s}}, {{u"deletions"_s}, QJsonValue::Null}, {{u"changes"_s}}},
            file(u"docs/guide.md"_s, u"added"_s, 0, 0, u"@@ -0,0 +1 @@\n+# Guide"_s));
        addRow("gitlab header-like lines not counted", readGitlabFile, gitlab, 0, {},
            file(u"lib/escape.rb"_s, u"modified"_s, 1, 1, gitlabFirstDiff));
        // GitLab counts are expected from the diff text: the new file's two plus lines give 2
        // additions, and the new_file flag gives status added.
        addRow("gitlab new file", readGitlabFile, gitlab, 1, {},
            file(u"doc/new.md"_s, u"added"_s, 2, 0, u"@@ -0,0 +1,2 @@\n+# New\n+text\n"_s));
        // A deleted file expects status removed and its one minus line as a deletion.
        addRow("gitlab deleted file", readGitlabFile, gitlab, 2, {},
            file(u"doc/gone.md"_s, u"removed"_s, 0, 1, u"@@ -1 +0,0 @@\n-gone"_s));
        // An empty diff gives zero counts and an empty, not null, patch.
        addRow("gitlab renamed, empty diff", readGitlabFile, gitlab, 3, {},
            file(u"lib/new.rb"_s, u"renamed"_s, 0, 0, u""_s));
        // With no diff key and no new path, patch is null and the filename comes from the old
        // path.
        addRow("gitlab no diff, no new path", readGitlabFile, gitlab, 4, {},
            file(u"assets/big.bin"_s, u"modified"_s, 0, 0, QJsonValue::Null));
        // With both deleted_file and new_file true, status is removed, while counts still come
        // from the diff.
        addRow("gitlab deleted wins over new", readGitlabFile, gitlab, 1, {{{u"deleted_file"_s}, true}},
            file(u"doc/new.md"_s, u"removed"_s, 2, 0, u"@@ -0,0 +1,2 @@\n+# New\n+text\n"_s));
        // Removing old_path as well leaves no path, so filename is empty rather than a read
        // failure.
        addRow("gitlab no paths", readGitlabFile, gitlab, 4, {{{u"old_path"_s}}},
            file(QString(), u"modified"_s, 0, 0, QJsonValue::Null));
        // Bitbucket rows all expect a null patch, with counts from lines_added and lines_removed.
        addRow("bitbucket modified", readBitbucketFile, bitbucket, 0, {},
            file(u"src/app.cpp"_s, u"modified"_s, 7, 2, QJsonValue::Null));
        addRow("bitbucket added", readBitbucketFile, bitbucket, 1, {},
            file(u"src/review.cpp"_s, u"added"_s, 12, 0, QJsonValue::Null));
        addRow("bitbucket removed", readBitbucketFile, bitbucket, 2, {},
            file(u"src/legacy.cpp"_s, u"removed"_s, 0, 30, QJsonValue::Null));
        // A rename takes the new path; the next row shows the old path used once new.path is
        // removed.
        addRow("bitbucket renamed", readBitbucketFile, bitbucket, 3, {},
            file(u"src/new_name.h"_s, u"renamed"_s, 1, 1, QJsonValue::Null));
        addRow("bitbucket renamed, no new path", readBitbucketFile, bitbucket, 3, {{{u"new"_s, u"path"_s}}},
            file(u"src/old_name.h"_s, u"renamed"_s, 1, 1, QJsonValue::Null));
        // With neither side and no counts, filename is empty, counts are 0 and status stays
        // modified.
        addRow("bitbucket neither side", readBitbucketFile, bitbucket, 0,
            {{{u"old"_s}}, {{u"new"_s}}, {{u"lines_added"_s}}, {{u"lines_removed"_s}, QJsonValue::Null}},
            file(QString(), u"modified"_s, 0, 0, QJsonValue::Null));
    }

    void fileReaders()
    {
        QFETCH(QJsonObject, expected);
        compareRead(expected);
    }

    void fileReadFailures_data()
    {
        addReadColumns();
        QTest::addColumn<QString>("error");
        const QString github = u"github/pull_files.json"_s;
        const QString gitlab = u"gitlab/commit_diff.json"_s;
        const QString bitbucket = u"bitbucket/diffstat.json"_s;

        // GitHub requires filename, though the GitLab and Bitbucket reader rows accept an empty
        // filename when paths are missing.
        addFailure("github filename", readGithubFile, github, {{u"filename"_s}},
            uR"(key "filename": expected a string, found nothing)"_s);
        addFailure("github status", readGithubFile, github, {{u"status"_s}, 1},
            uR"(key "status": expected a string, found a number)"_s);
        // Counts may be absent or null, but never text.
        addFailure("github additions as text", readGithubFile, github, {{u"additions"_s}, u"2"_s},
            uR"(key "additions": expected an integer, found a string)"_s);
        // A patch may be absent, but a bool in its place fails.
        addFailure("github patch", readGithubFile, github, {{u"patch"_s}, true},
            uR"(key "patch": expected a string, found a bool)"_s);
        // GitLab flags must be real JSON bools; the text true is rejected.
        addFailure("gitlab flag as text", readGitlabFile, gitlab, {{u"new_file"_s}, u"true"_s},
            uR"(key "new_file": expected a bool, found a string)"_s);
        addFailure("gitlab diff", readGitlabFile, gitlab, {{u"diff"_s}, 1},
            uR"(key "diff": expected a string, found a number)"_s);
        addFailure("bitbucket lines_added", readBitbucketFile, bitbucket, {{u"lines_added"_s}, u"7"_s},
            uR"(key "lines_added": expected an integer, found a string)"_s);
        // old must be an object when present, so a plain path string is rejected.
        addFailure("bitbucket old as text", readBitbucketFile, bitbucket, {{u"old"_s}, u"src/app.cpp"_s},
            uR"(key "old": expected an object, found a string)"_s);
        // Item 1 is an added file, item 2 a removed one.
        QTest::newRow("bitbucket added without path")
            << readBitbucketFile << bitbucket << 1 << Changes{{{u"new"_s, u"path"_s}}}
            << uR"(key "new.path": expected a string, found nothing)"_s;
        // Both rows bypass addFailure, which always reads item 0; a removed file must have
        // old.path, just as an added one must have new.path, while the renamed row above may lack
        // new.path.
        QTest::newRow("bitbucket removed without old path")
            << readBitbucketFile << bitbucket << 2 << Changes{{{u"old"_s, u"path"_s}}}
            << uR"(key "old.path": expected a string, found nothing)"_s;
    }

    void fileReadFailures()
    {
        QFETCH(QString, error);
        QCOMPARE(readFailure(), error);
    }

    void storedForm_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QJsonObject>("rewritten");
        // A complete stored CommitFile, whose rewrite must match it key for key.
        const QJsonObject full{{u"filename"_s, u"a.cpp"_s}, {u"status"_s, u"added"_s}, {u"additions"_s, 2},
            {u"deletions"_s, 0}, {u"changes"_s, 2}, {u"patch"_s, u"@@ -0,0 +1,2 @@"_s}};
        QJsonObject withoutPatch = full;
        withoutPatch.remove(u"patch"_s);
        const QJsonObject zero{{u"filename"_s, u"b.cpp"_s}, {u"status"_s, u"modified"_s}, {u"additions"_s, 0},
            {u"deletions"_s, 0}, {u"changes"_s, 0}};

        QTest::newRow("with patch") << full << full;
        // Without a patch, toJson writes no patch key at all rather than a null.
        QTest::newRow("patch written only when present") << withoutPatch << withoutPatch;
        // A null additions and missing deletions and changes come back as explicit zeros, with no
        // patch key.
        QTest::newRow("counts absent or null read as 0")
            << QJsonObject{{u"filename"_s, u"b.cpp"_s}, {u"status"_s, u"modified"_s}, {u"additions"_s, QJsonValue()}}
            << zero;
    }

    void storedForm()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QJsonObject, rewritten);
        // Reads and rewrites the stored form, comparing both as compact JSON text.
        QCOMPARE(text(CommitFile::fromJson(stored).toJson()), text(rewritten));
    }
};

// Creates a QCoreApplication rather than a GUI application and runs every test slot of the class.
QTEST_GUILESS_MAIN(TestCommitModel)
#include "tst_commit_model.moc"
