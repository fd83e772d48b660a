/*
 * Tests how Comment reads a comment from GitHub, GitLab and Bitbucket JSON, using the canned
 * answers and reader helpers from model_test_support.h. fields() flattens a read Comment into one
 * JSON record, and comment() builds the expected record from an Expected whose defaults are null,
 * false or zero reactions, so a row lists only what it expects to be set. The readers rows compare
 * whole records. The readFailures rows change one key of the first canned item and expect the
 * exact ModelReadError text. A last test checks the reaction symbols, their order and the empty
 * cases.
 */
#include "core/models/comment.h"
#include "model_test_support.h"

#include <QJsonArray>
#include <QTest>

using namespace korvalen;
using namespace model_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Lists the reaction counts in the order entries() gives them, so two Reactions compare as one
// JSON array.
QJsonArray counts(const Reactions &reactions)
{
    QJsonArray all;
    for (const Reactions::Entry &entry : reactions.entries())
        all.append(entry.count);
    return all;
}

// Flattens each checked Comment field into JSON; absent optional fields become null through
// orNull, and dates become UTC text with milliseconds.
QJsonObject fields(const Comment &comment)
{
    return {
        {u"body"_s, comment.body},
        {u"author"_s, comment.author},
        {u"authorName"_s, orNull(comment.authorName)},
        {u"authorAvatarUrl"_s, orNull(comment.authorAvatarUrl)},
        {u"createdAt"_s, orNull(comment.createdAt)},
        {u"reactions"_s, counts(comment.reactions)},
        {u"hasReactions"_s, comment.reactions.hasReactions()},
        {u"path"_s, orNull(comment.path)},
        {u"line"_s, orNull(comment.line)},
        {u"position"_s, orNull(comment.position)},
        {u"onOldSide"_s, comment.onOldSide},
        {u"isDefect"_s, comment.isDefect},
    };
}

// Expected values for one row; every field after author has a default, and since rows fill it by
// position, a row must give values in declaration order and may stop early.
struct Expected
{
    const char *body;
    const char *author;
    QJsonValue authorName = QJsonValue::Null;
    QJsonValue avatar = QJsonValue::Null;
    QJsonValue createdAt = QJsonValue::Null;
    QJsonValue path = QJsonValue::Null;
    QJsonValue line = QJsonValue::Null;
    QJsonValue position = QJsonValue::Null;
    bool onOldSide = false;
    // Eight counts, one per entry of Reactions in entries() order; all zero means no reactions.
    QJsonArray reactions = {0, 0, 0, 0, 0, 0, 0, 0};
};

// hasReactions is derived here rather than given per row: true when any count is above zero, so
// {3, 0, 0, 1, 0, 1, 0, 0} gives true and the all-zero default gives false.
QJsonObject comment(const Expected &e)
{
    bool any = false;
    for (const QJsonValue &count : e.reactions)
        any = any || count.toInt() > 0;
    // Keys match fields() one for one; isDefect is fixed to false, so no row here expects a
    // defect.
    return {
        {u"body"_s, QString::fromUtf8(e.body)},
        {u"author"_s, QString::fromUtf8(e.author)},
        {u"authorName"_s, e.authorName},
        {u"authorAvatarUrl"_s, e.avatar},
        {u"createdAt"_s, e.createdAt},
        {u"reactions"_s, e.reactions},
        {u"hasReactions"_s, any},
        {u"path"_s, e.path},
        {u"line"_s, e.line},
        {u"position"_s, e.position},
        {u"onOldSide"_s, e.onOldSide},
        {u"isDefect"_s, false},
    };
}

// Each reader pairs one platform's Comment reader with fields(), giving the Read type the table
// column holds.
const Read readGithub = reader(&Comment::fromGithubJson, fields);
const Read readGitlab = reader(&Comment::fromGitlabJson, fields);
const Read readBitbucket = reader(&Comment::fromBitbucketJson, fields);

// Canned answer files, relative to the test data folder the build passes in.
const QString githubComments = u"github/comments.json"_s;
const QString gitlabNotes = u"gitlab/notes.json"_s;
const QString bitbucketComments = u"bitbucket/comments.json"_s;

} // namespace

class TestCommentModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readers_data()
    {
        addReadColumns();
        QTest::addColumn<QJsonObject>("expected");
        const auto row = [](const char *tag, const Read &read, const QString &file, int index, const Changes &changes,
                             const Expected &expected) {
            QTest::newRow(tag) << read << file << index << changes << comment(expected);
        };
        // Avatar shared by the two rows that read Bitbucket item 0.
        const QString ada = u"https://secure.gravatar.com/avatar/ada.png"_s;

        // An inline GitHub review comment: path, line and position are set, and the reaction
        // counts follow entries() order.
        row("github inline with reactions", readGithub, githubComments, 0, {},
            {"Great stuff", "octocat", u"Monalisa Octocat"_s, u"https://github.com/images/error/octocat_happy.gif"_s,
                u"2024-03-05T11:00:00.000Z"_s, u"src/main.cpp"_s, 14, 4, false, {3, 0, 0, 1, 0, 1, 0, 0}});
        // Item 1 has an empty body and all reactions at zero; every field the row leaves out keeps
        // its null or false default.
        row("github without reactions", readGithub, githubComments, 1, {},
            {"", "hubot", QJsonValue::Null, QJsonValue::Null, u"2024-03-06T11:00:00.000Z"_s});
        // The change removes the top-level user key; the author then reads as Unknown and name and
        // avatar stay null, while the date is kept.
        row("github without user", readGithub, githubComments, 1, {{{u"user"_s}}},
            {"", "Unknown", QJsonValue::Null, QJsonValue::Null, u"2024-03-06T11:00:00.000Z"_s});
        row("gitlab note", readGitlab, gitlabNotes, 0, {},
            {"Looks good to me", "admin", u"Administrator"_s, u"https://gitlab.example.com/uploads/admin.png"_s,
                u"2024-03-05T17:00:00.000Z"_s});
        // A note with nothing optional set reads with an empty body, author Unknown and a null
        // creation time.
        row("gitlab bare note", readGitlab, gitlabNotes, 1, {}, {"", "Unknown"});
        // Bitbucket item 0 comments on the new side: path and line set, no position, onOldSide
        // false.
        row("bitbucket new side, nickname", readBitbucket, bitbucketComments, 0, {},
            {"Please split this function.", "ada", u"Ada L."_s, ada, u"2024-03-05T12:00:00.000Z"_s, u"src/app.cpp"_s,
                42});
        // Item 1 sits on the old side, so onOldSide is true while path and line are still read.
        row("bitbucket old side", readBitbucket, bitbucketComments, 1, {},
            {"Why was this removed?", "grace", u"Grace H."_s, QJsonValue::Null, u"2024-03-05T12:00:00.000Z"_s,
                u"src/legacy.cpp"_s, 17, QJsonValue::Null, true});
        // Adding inline.from to item 0 leaves the record as in the new-side row: line stays 42,
        // not 40, and onOldSide stays false.
        row("bitbucket both sides", readBitbucket, bitbucketComments, 0, {{{u"inline"_s, u"from"_s}, 40}},
            {"Please split this function.", "ada", u"Ada L."_s, ada, u"2024-03-05T12:00:00.000Z"_s, u"src/app.cpp"_s,
                42});
        // A general comment: path and line stay null and the author reads as Unknown.
        row("bitbucket general", readBitbucket, bitbucketComments, 2, {},
            {"Looks good overall.", "Unknown", QJsonValue::Null, QJsonValue::Null, u"2024-03-05T14:00:00.000Z"_s});
    }

    void readers()
    {
        QFETCH(QJsonObject, expected);
        // compareRead fetches read, file, index and changes itself, so only the expected column is
        // fetched here.
        compareRead(expected);
    }

    void readFailures_data()
    {
        addReadColumns();
        QTest::addColumn<QString>("error");
        const auto row = [](const char *tag, const Read &read, const QString &file, const Change &change,
                             const QString &error) {
            // Every failure row edits item 0 of the named file with exactly one change.
            QTest::newRow(tag) << read << file << 0 << Changes{change} << error;
        };

        // Removing id fails with found nothing, and giving it as text fails with found a string,
        // so an id is never converted from text.
        row("github id", readGithub, githubComments, {{u"id"_s}}, uR"(key "id": expected an integer, found nothing)"_s);
        row("github id as text", readGithub, githubComments, {{u"id"_s}, u"1"_s},
            uR"(key "id": expected an integer, found a string)"_s);
        row("github html_url", readGithub, githubComments, {{u"html_url"_s}, 1},
            uR"(key "html_url": expected a string, found a number)"_s);
        row("github updated_at", readGithub, githubComments, {{u"updated_at"_s}, u"later"_s},
            uR"(key "updated_at": expected an ISO-8601 date, found "later")"_s);
        // A fractional line is a JSON number but not an integer, and is rejected rather than
        // rounded.
        row("github line", readGithub, githubComments, {{u"line"_s}, 14.5},
            uR"(key "line": expected an integer, found a number)"_s);
        // Reaction counts are named by their own key inside reactions, so the message says +1
        // rather than a dotted path.
        row("github reaction count", readGithub, githubComments, {{u"reactions"_s, u"+1"_s}, u"3"_s},
            uR"(key "+1": expected an integer, found a string)"_s);
        // A count must be 0 or more; -1 is an integer but still fails, with its own message.
        row("github negative reaction count", readGithub, githubComments, {{u"reactions"_s, u"heart"_s}, -1},
            uR"(key "heart": expected a count of 0 or more, found -1)"_s);
        row("gitlab id", readGitlab, gitlabNotes, {{u"id"_s}}, uR"(key "id": expected an integer, found nothing)"_s);
        // Each platform's date key must parse as ISO-8601, and the message quotes the text that
        // did not.
        row("gitlab updated_at", readGitlab, gitlabNotes, {{u"updated_at"_s}, u"later"_s},
            uR"(key "updated_at": expected an ISO-8601 date, found "later")"_s);
        row("bitbucket id", readBitbucket, bitbucketComments, {{u"id"_s}},
            uR"(key "id": expected an integer, found nothing)"_s);
        row("bitbucket updated_on", readBitbucket, bitbucketComments, {{u"updated_on"_s}, u"later"_s},
            uR"(key "updated_on": expected an ISO-8601 date, found "later")"_s);
        // Nested Bitbucket keys are named by dotted path in the message, here inline.to.
        row("bitbucket inline line", readBitbucket, bitbucketComments, {{u"inline"_s, u"to"_s}, u"42"_s},
            uR"(key "inline.to": expected an integer, found a string)"_s);
    }

    void readFailures()
    {
        QFETCH(QString, error);
        // readFailure returns a null string when the read succeeds, so a row whose change is
        // accepted fails this comparison.
        QCOMPARE(readFailure(), error);
    }

    void reactionSymbolsInOrder()
    {
        // Counts 1 to 8 are all different, so the order check shows each count stays at its own
        // entry's place.
        const Reactions reactions{1, 2, 3, 4, 5, 6, 7, 8};
        QString symbols;
        QList<int> order;
        for (const Reactions::Entry &entry : reactions.entries()) {
            symbols += entry.symbol;
            order.append(entry.count);
        }
        // The symbols join in entries() order, so any reordering of Reactions changes this string.
        QCOMPARE(symbols, u"👍👎😄🎉😕❤️🚀👀"_s);
        QCOMPARE(order, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        QVERIFY(reactions.hasReactions());
        QVERIFY(!Reactions::empty().hasReactions());
        // Reading GitHub reactions from no value gives the same all-zero counts as empty().
        QCOMPARE(counts(Reactions::fromGithubJson(std::nullopt)), counts(Reactions::empty()));
    }
};

// Creates a QCoreApplication rather than a GUI application and runs every test slot of the class.
QTEST_GUILESS_MAIN(TestCommentModel)
#include "tst_comment_model.moc"
