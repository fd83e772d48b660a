/*
 * Tests the record wrappers that view a parse::ParseObject as a review, participant, agent,
 * annotation, notification, repository registration, commit or token-usage entry. Objects are
 * built from JSON by objectOf and handed to a wrapper whose getters decode the fields. Absent or
 * null fields give fixed defaults, stored values come back typed, enumerations are held as their
 * exact declared names, and malformed values throw RecordFieldError. Setters write into the
 * wrapped object and its pending changes. Wrappers built on the same object see each other's
 * writes, so the object acts as shared state.
 */
#include "core/models/agent_records.h"
#include "core/models/notification_record.h"
#include "core/models/repository_records.h"
#include "core/models/review_records.h"

#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace korvalen;
using namespace Qt::Literals::StringLiterals;

namespace {

// Adds a fixed objectId so the object looks already saved; the row's fields are copied first, so
// the caller's object is left untouched.
parse::ParseObject objectOf(const QString &className, const QJsonObject &fields)
{
    QJsonObject json = fields;
    json.insert(u"objectId"_s, u"abc123"_s);
    return parse::ParseObject::fromJson(className, json);
}

} // namespace

class TestParseRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a class name with a getter that boxes its result in a QVariant, so one test
    // body can check defaults of differing types; enums are compared as int.
    void defaultsOfAbsentFields_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<std::function<QVariant(const parse::ParseObject &)>>("read");
        QTest::addColumn<QVariant>("expected");

        using Read = std::function<QVariant(const parse::ParseObject &)>;
        const auto row = [](const char *tag, const QString &className, Read read, QVariant expected) {
            QTest::newRow(tag) << className << std::move(read) << std::move(expected);
        };
        row("review state is draft", u"Review"_s,
            [](const parse::ParseObject &o) { return QVariant(int(ParseReview(o).state())); }, int(ReviewState::draft));
        // An absent rating must be an empty optional rather than 0, so the row checks has_value
        // instead of a number.
        row("review rating is none, not 0", u"Review"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReview(o).rating().has_value()); }, false);
        row("review pull number is none", u"Review"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReview(o).pullNumber().has_value()); }, false);
        row("review is not a tutorial", u"Review"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReview(o).isTutorial()); }, false);
        row("review tutorial step 0", u"Review"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReview(o).tutorialStep()); }, 0);
        row("review title empty", u"Review"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReview(o).title()); }, QString());
        row("participant role observer", u"ReviewUser"_s,
            [](const parse::ParseObject &o) { return QVariant(int(ParseReviewUser(o).role())); },
            int(ReviewUserRole::observer));
        row("participant status pending", u"ReviewUser"_s,
            [](const parse::ParseObject &o) { return QVariant(int(ParseReviewUser(o).status())); },
            int(ReviewerStatus::pending));
        row("agent run pending", u"ReviewAgent"_s,
            [](const parse::ParseObject &o) { return QVariant(int(ParseReviewAgent(o).status())); },
            int(AgentStatus::pending));
        // Agents default to enabled, unlike the other boolean defaults in these rows, which are
        // false.
        row("agent enabled", u"Agent"_s, [](const parse::ParseObject &o) { return QVariant(ParseAgent(o).enabled()); },
            true);
        row("agent vendor unknown", u"Agent"_s,
            [](const parse::ParseObject &o) { return QVariant(int(ParseAgent(o).vendor())); }, int(ModelVendor::unknown));
        row("agent without avatar", u"Agent"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseAgent(o).avatarUrl().has_value()); }, false);
        row("annotation is a comment", u"ReviewAnnotation"_s,
            [](const parse::ParseObject &o) { return QVariant(int(ParseReviewAnnotation(o).type())); },
            int(AnnotationType::comment));
        row("annotation line 0", u"ReviewAnnotation"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReviewAnnotation(o).lineNumber()); }, 0);
        row("annotation file path empty", u"ReviewAnnotation"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseReviewAnnotation(o).filePath()); }, QString());
        row("notification unread", u"Notification"_s,
            [](const parse::ParseObject &o) { return QVariant(KorvalenNotification(o).isRead()); }, false);
        row("notification type reviewCreated", u"Notification"_s,
            [](const parse::ParseObject &o) { return QVariant(int(KorvalenNotification(o).type())); },
            int(NotificationType::reviewCreated));
        row("registration never opened", u"UserRepository"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseUserRepository(o).lastOpenedAt().has_value()); },
            false);
        row("token usage counts 0", u"TokenUsage"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseTokenUsage(o).inputTokens()); }, 0);
        row("repository url empty", u"Repository"_s,
            [](const parse::ParseObject &o) { return QVariant(ParseRepository(o).url()); }, QString());
    }

    void defaultsOfAbsentFields()
    {
        QFETCH(QString, className);
        QFETCH(std::function<QVariant(const parse::ParseObject &)>, read);
        QFETCH(QVariant, expected);
        // The object gets only an objectId, so every field the getter reads is absent.
        QCOMPARE(read(objectOf(className, {})), expected);
        // A field saved as null reads like an absent one.
        QJsonObject nulls;
        // The key list is the union of the fields read across all rows, so whichever class a row
        // uses, its field is present as null; keys the wrapper does not read are simply left in
        // place.
        for (const char *key : {"state", "rating", "pullNumber", "tutorial", "tutorialStep", "title", "role", "status",
                                "enabled", "vendor", "avatarFile", "type", "lineNumber", "filePath", "isRead",
                                "lastOpenedAt", "inputTokens", "url"})
            nulls.insert(QLatin1String(key), QJsonValue::Null);
        QCOMPARE(read(objectOf(className, nulls)), expected);
    }

    void storedValuesAreRead()
    {
        // State is stored by its name, rating as a double and pullNumber as an integer, and each
        // must come back as its typed value.
        const auto review = ParseReview(objectOf(u"Review"_s,
            {{u"state"_s, u"reworking"_s}, {u"rating"_s, 3.5}, {u"pullNumber"_s, 42}, {u"tutorial"_s, true}}));
        QCOMPARE(review.state(), ReviewState::reworking);
        QCOMPARE(review.rating(), 3.5);
        QCOMPARE(review.pullNumber(), 42);
        QVERIFY(review.isTutorial());

        // The avatar is a nested object tagged with __type File, and the wrapper exposes only its
        // url, as avatarUrl.
        const auto agent = ParseAgent(objectOf(u"Agent"_s,
            {{u"vendor"_s, u"xai"_s}, {u"enabled"_s, false},
             {u"avatarFile"_s, QJsonObject{{u"__type"_s, u"File"_s}, {u"name"_s, u"a.png"_s}, {u"url"_s, u"http://h/a.png"_s}}}}));
        QCOMPARE(agent.vendor(), ModelVendor::xai);
        QVERIFY(!agent.enabled());
        QCOMPARE(agent.avatarUrl(), QUrl(u"http://h/a.png"_s));

        // platformLocalPath is expected to return the value stored under localPathWindows, and a
        // date stored as {__type: Date, iso: ...} decodes to a UTC QDateTime.
        const auto registration = ParseUserRepository(objectOf(u"UserRepository"_s,
            {{u"localPathWindows"_s, u"C:\\src\\app"_s},
             {u"lastOpenedAt"_s, QJsonObject{{u"__type"_s, u"Date"_s}, {u"iso"_s, u"2026-03-01T10:00:00.000Z"_s}}}}));
        QCOMPARE(registration.platformLocalPath(), u"C:\\src\\app"_s);
        QCOMPARE(registration.lastOpenedAt(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    }

    // Each row writes one enum value through a wrapper setter and names the storage key and the
    // exact text expected there, camel case included, as in changesRequested.
    void enumerationsAreStoredByExactName_data()
    {
        QTest::addColumn<std::function<void(parse::ParseObject &)>>("write");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");

        using Write = std::function<void(parse::ParseObject &)>;
        QTest::newRow("changesRequested") << Write([](parse::ParseObject &o) {
            ParseReviewUser(o).setStatus(ReviewerStatus::changesRequested);
        }) << u"status"_s << u"changesRequested"_s;
        QTest::newRow("inProgress") << Write([](parse::ParseObject &o) {
            ParseReviewUser(o).setStatus(ReviewerStatus::inProgress);
        }) << u"status"_s << u"inProgress"_s;
        QTest::newRow("reviewer role") << Write([](parse::ParseObject &o) {
            ParseReviewUser(o).setRole(ReviewUserRole::reviewer);
        }) << u"role"_s << u"reviewer"_s;
        QTest::newRow("abandoned") << Write([](parse::ParseObject &o) {
            ParseReview(o).setState(ReviewState::abandoned);
        }) << u"state"_s << u"abandoned"_s;
        QTest::newRow("defect") << Write([](parse::ParseObject &o) {
            ParseReviewAnnotation(o).setType(AnnotationType::defect);
        }) << u"type"_s << u"defect"_s;
        QTest::newRow("reviewerStatusChanged") << Write([](parse::ParseObject &o) {
            KorvalenNotification(o).setType(NotificationType::reviewerStatusChanged);
        }) << u"type"_s << u"reviewerStatusChanged"_s;
        QTest::newRow("failed run") << Write([](parse::ParseObject &o) {
            ParseReviewAgent(o).setStatus(AgentStatus::failed);
        }) << u"status"_s << u"failed"_s;
    }

    void enumerationsAreStoredByExactName()
    {
        QFETCH(std::function<void(parse::ParseObject &)>, write);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        // The class name plays no part in this check; each row's setter is applied to a bare,
        // unsaved object.
        parse::ParseObject object(u"Any"_s);
        write(object);
        // The name must appear both in the object's current values and among its pending changes.
        QCOMPARE(object.value(key), QJsonValue(stored));
        QCOMPARE(object.pendingChanges().value(key), QJsonValue(stored));
    }

    // enumFromName returns an optional holding the enumerator, whose int value is its position in
    // the declaration, so startReview, listed first, gives 0.
    void namesRoundTripInDeclarationOrder()
    {
        QCOMPARE(enumName(ReviewAction::abandonReview), u"abandonReview"_s);
        QCOMPARE(int(*enumFromName<ReviewAction>(u"startReview"_s)), 0);
        QCOMPARE(int(*enumFromName<NotificationType>(u"reviewerStatusChanged"_s)), 7);
        QCOMPARE(int(*enumFromName<ModelVendor>(u"anthropic"_s)), 1);
        QVERIFY(!enumFromName<ReviewState>(u"Draft"_s)); // names are case-sensitive
    }

    // Each row stores one unknown or wrongly typed value and a reader that touches only that
    // field; the (void) cast discards the result because only the throw matters.
    void badStoredValuesThrow_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<std::function<void(const parse::ParseObject &)>>("read");

        using Read = std::function<void(const parse::ParseObject &)>;
        QTest::newRow("unknown state name") << u"Review"_s << QJsonObject{{u"state"_s, u"archived"_s}}
                                            << Read([](const parse::ParseObject &o) { (void)ParseReview(o).state(); });
        // Only the bare enumerator name is accepted; a type-qualified name such as
        // ReviewerStatus.approved counts as unknown.
        QTest::newRow("prefixed enum name") << u"ReviewUser"_s
                                            << QJsonObject{{u"status"_s, u"ReviewerStatus.approved"_s}}
                                            << Read([](const parse::ParseObject &o) { (void)ParseReviewUser(o).status(); });
        // An enum stored as a number is rejected rather than mapped by position.
        QTest::newRow("enum stored as number") << u"ReviewUser"_s << QJsonObject{{u"role"_s, 2}}
                                               << Read([](const parse::ParseObject &o) { (void)ParseReviewUser(o).role(); });
        QTest::newRow("text where an integer belongs")
            << u"ReviewAnnotation"_s << QJsonObject{{u"lineNumber"_s, u"12"_s}}
            << Read([](const parse::ParseObject &o) { (void)ParseReviewAnnotation(o).lineNumber(); });
        // Text fields are not converted from numbers any more than integers are parsed from text
        // in the row above.
        QTest::newRow("number where a text belongs") << u"ReviewCommit"_s << QJsonObject{{u"hash"_s, 7}}
                                                     << Read([](const parse::ParseObject &o) { (void)ParseReviewCommit(o).hash(); });
        QTest::newRow("text where a boolean belongs") << u"Notification"_s << QJsonObject{{u"isRead"_s, u"yes"_s}}
                                                      << Read([](const parse::ParseObject &o) { (void)KorvalenNotification(o).isRead(); });
        QTest::newRow("text where a date belongs") << u"UserRepository"_s << QJsonObject{{u"lastOpenedAt"_s, u"yesterday"_s}}
                                                   << Read([](const parse::ParseObject &o) { (void)ParseUserRepository(o).lastOpenedAt(); });
    }

    void badStoredValuesThrow()
    {
        QFETCH(QString, className);
        QFETCH(QJsonObject, fields);
        QFETCH(std::function<void(const parse::ParseObject &)>, read);
        QVERIFY_THROWS_EXCEPTION(RecordFieldError, read(objectOf(className, fields)));
    }

    // Setting a pointer to an object without an objectId writes nothing. A target made by
    // withoutData carries an id, so it is written as a {__type: Pointer, objectId} object and
    // reads back with that id.
    void pointersAreWrittenOnlyForSavedTargets()
    {
        ParseReviewAnnotation annotation;
        annotation.setAgent(parse::ParseObject(u"Agent"_s)); // never saved: no id
        QVERIFY(!annotation.object().pendingChanges().contains(u"agent"_s));
        annotation.setReview(parse::ParseObject::withoutData(u"Review"_s, u"r1"_s));
        const QJsonObject pointer = annotation.object().pendingChanges().value(u"review"_s).toObject();
        QCOMPARE(pointer.value(u"__type"_s).toString(), u"Pointer"_s);
        QCOMPARE(pointer.value(u"objectId"_s).toString(), u"r1"_s);
        QCOMPARE(annotation.review().objectId(), u"r1"_s);
    }

    // Both wrappers are built from the same ParseObject, so a title set through one must be
    // visible through the other.
    void recordsShareTheirObject()
    {
        const parse::ParseObject object = objectOf(u"Review"_s, {});
        ParseReview first(object);
        const ParseReview second(object);
        first.setTitle(u"Shared"_s);
        QCOMPARE(second.title(), u"Shared"_s);
    }
};

QTEST_GUILESS_MAIN(TestParseRecords)
#include "tst_parse_records.moc"
