// The REST client against the real backend: objects, queries, users, files, cloud functions,
// and how refusals and failures come back.

#include "backend_support.h"

#include <QSignalSpy>

#include <functional>
#include <map>

using namespace korvalen::parse;
using namespace korvalen::parse::test;
using Kind = ParseError::Kind;

using QueryEdit = std::function<void(ParseQuery &)>;
using Operation = std::function<QCoro::Task<Status>()>;
Q_DECLARE_METATYPE(QueryEdit)
Q_DECLARE_METATYPE(Operation)

namespace {

// The smallest valid PNG: one transparent pixel.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

struct Account
{
    std::unique_ptr<MemorySessionStore> store = std::make_unique<MemorySessionStore>();
    std::unique_ptr<ParseClient> client = std::make_unique<ParseClient>(store.get());
    QString email;
    ParseObject user;
};

// A client of its own, restored from a stored session with `token`, asking who it is.
QCoro::Task<Status> fetchUserWithToken(ParseConfig config, QString token)
{
    MemorySessionStore store;
    const QJsonObject stored{{"objectId"_L1, "someone"_L1}, {"sessionToken"_L1, token}};
    co_await store.save(stored);
    ParseClient client(&store);
    client.configure(config);
    co_await client.restoreSession();
    co_return co_await toStatus(client.fetchCurrentUser());
}

QCoro::Task<Status> logInOnNewClient(ParseConfig config, QString email, QString password)
{
    ParseClient client(nullptr);
    client.configure(config);
    co_return co_await toStatus(client.logIn(email, password));
}

QCoro::Task<Status> getOnNewClient(ParseConfig config, QString className, QString objectId)
{
    ParseClient client(nullptr);
    client.configure(config);
    co_return co_await toStatus(client.get(className, objectId));
}

QStringList namesOf(const QList<ParseObject> &rows)
{
    QStringList names;
    for (const ParseObject &row : rows) {
        names.append(row.value(u"displayName"_s).toString());
    }
    return names;
}

} // namespace

class tst_ParseClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(m_backend);
        m_anonymous.configure(m_backend->config);

        for (Account *account : {&m_alice, &m_bob}) {
            account->client->configure(m_backend->config);
            account->email = uniqueEmail(account == &m_alice ? u"alice"_s : u"bob"_s);
            AWAIT_OK(user, signUpAndLogIn(account->client.get(), account->email));
            account->user = user;
        }

        // Alice's registrations, the rows every query below looks at.
        m_base = QDateTime::currentDateTimeUtc().addSecs(-3600);
        m_base.setTime(QTime(m_base.time().hour(), m_base.time().minute(), 0, 250));
        const struct
        {
            QString name;
            QString account;
            QDateTime openedAt;
        } rows[] = {{u"alpha"_s, u"x"_s, m_base}, {u"beta"_s, u"x"_s, m_base.addSecs(3600)},
            {u"gamma"_s, u"a"_s, m_base.addSecs(7200)}};
        for (const auto &row : rows) {
            ParseObject repository(u"Repository"_s);
            repository.set(u"url"_s, u"https://example.com/%1.git"_s.arg(uniqueText(row.name)));
            AWAIT_OK(repoSaved, m_alice.client->save(repository));

            ParseObject registration(u"UserRepository"_s);
            registration.setPointer(u"user"_s, m_alice.user);
            registration.setPointer(u"repository"_s, repository);
            registration.set(u"displayName"_s, row.name);
            registration.set(u"accountName"_s, row.account);
            registration.setDate(u"lastOpenedAt"_s, row.openedAt);
            AWAIT_OK(saved, m_alice.client->save(registration));
            m_repositories[row.name] = repository;
            m_registrations[row.name] = registration;
        }
        // A date cleared by an update: the server keeps null, and `exists` does not see it.
        m_registrations[u"gamma"_s].setNull(u"lastOpenedAt"_s);
        QCOMPARE(m_registrations[u"gamma"_s].pendingChanges(), QJsonObject({{"lastOpenedAt"_L1, QJsonValue::Null}}));
        AWAIT_OK(cleared, m_alice.client->save(m_registrations[u"gamma"_s]));
    }

    void createGetUpdateDelete()
    {
        ParseObject registration(u"UserRepository"_s);
        const ParseObject copy = registration; // NOLINT(performance-unnecessary-copy-initialization)
        registration.setPointer(u"user"_s, m_alice.user);
        registration.setPointer(u"repository"_s, m_repositories[u"alpha"_s]);
        registration.set(u"displayName"_s, u"Before"_s);
        registration.set(u"localPathWindows"_s, u"C:\\src\\alpha"_s);
        AWAIT_OK(created, m_alice.client->save(registration));
        QVERIFY(!copy.objectId().isEmpty()); // the copy is the same object
        QVERIFY(copy.createdAt());
        QVERIFY(!copy.isDirty());

        AWAIT_OK(fetched, m_alice.client->get(u"UserRepository"_s, registration.objectId(), {u"repository"_s}));
        QCOMPARE(fetched.value(u"displayName"_s), QJsonValue(u"Before"_s));
        QCOMPARE(fetched.createdAt(), registration.createdAt());
        QCOMPARE(fetched.objectAt(u"repository"_s).className(), u"Repository"_s);
        QCOMPARE(fetched.objectAt(u"repository"_s).value(u"url"_s), m_repositories[u"alpha"_s].value(u"url"_s));

        // Only the changed field goes out, not the included repository read with it.
        fetched.set(u"displayName"_s, u"After"_s);
        QCOMPARE(fetched.pendingChanges().keys(), QStringList{u"displayName"_s});
        AWAIT_OK(updated, m_alice.client->save(fetched));
        QVERIFY(!fetched.isDirty());
        QVERIFY(*fetched.updatedAt() >= *fetched.createdAt());

        AWAIT_OK(again, m_alice.client->get(u"UserRepository"_s, registration.objectId()));
        QCOMPARE(again.value(u"displayName"_s), QJsonValue(u"After"_s));
        QCOMPARE(again.value(u"localPathWindows"_s), QJsonValue(u"C:\\src\\alpha"_s));
        QCOMPARE(again.objectAt(u"repository"_s).objectId(), m_repositories[u"alpha"_s].objectId());
        QCOMPARE(again.updatedAt(), fetched.updatedAt());

        AWAIT_OK(removed, m_alice.client->remove(again));
        AWAIT_ERROR(gone, m_alice.client->get(u"UserRepository"_s, registration.objectId()));
        QCOMPARE(gone.kind, Kind::NotFound);
        QCOMPARE(gone.code, 101);
    }

    void queries_data()
    {
        QTest::addColumn<QueryEdit>("edit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("ordered");

        const auto row = [](const char *tag, QueryEdit edit, const QStringList &names, bool ordered = false) {
            QTest::newRow(tag) << std::move(edit) << names << ordered;
        };
        const QDateTime beta = m_base.addSecs(3600);
        const ParseObject alphaRepo = m_repositories[u"alpha"_s];
        const ParseObject gammaRepo = m_repositories[u"gamma"_s];

        row("equalTo", [](ParseQuery &q) { q.equalTo(u"displayName"_s, u"beta"_s); }, {u"beta"_s});
        row("equalTo pointer", [=](ParseQuery &q) { q.equalTo(u"repository"_s, gammaRepo); }, {u"gamma"_s});
        row("notEqualTo", [](ParseQuery &q) { q.notEqualTo(u"displayName"_s, u"beta"_s); }, {u"alpha"_s, u"gamma"_s});
        row("notEqualTo pointer", [=](ParseQuery &q) { q.notEqualTo(u"repository"_s, alphaRepo); },
            {u"beta"_s, u"gamma"_s});
        row("containedIn",
            [](ParseQuery &q) {
                q.containedIn(u"displayName"_s, {u"alpha"_s, u"gamma"_s, u"nobody"_s});
            },
            {u"alpha"_s, u"gamma"_s});
        row("exists skips the date set to null", [](ParseQuery &q) { q.exists(u"lastOpenedAt"_s); },
            {u"alpha"_s, u"beta"_s});
        row("doesNotExist finds the date set to null", [](ParseQuery &q) { q.doesNotExist(u"lastOpenedAt"_s); },
            {u"gamma"_s});
        row("greaterThanOrEqualTo includes its bound",
            [=](ParseQuery &q) { q.greaterThanOrEqualTo(u"lastOpenedAt"_s, beta); }, {u"beta"_s});
        row("lessThan excludes its bound", [=](ParseQuery &q) { q.lessThan(u"lastOpenedAt"_s, beta); }, {u"alpha"_s});
        row("lessThan a millisecond later", [=](ParseQuery &q) { q.lessThan(u"lastOpenedAt"_s, beta.addMSecs(1)); },
            {u"alpha"_s, u"beta"_s});
        row("date range",
            [=, this](
                ParseQuery &q) { q.greaterThanOrEqualTo(u"lastOpenedAt"_s, m_base).lessThan(u"lastOpenedAt"_s, beta); },
            {u"alpha"_s});
        row(
            "ascending", [](ParseQuery &q) { q.ascending(u"displayName"_s); }, {u"alpha"_s, u"beta"_s, u"gamma"_s},
            true);
        row(
            "descending", [](ParseQuery &q) { q.descending(u"displayName"_s); }, {u"gamma"_s, u"beta"_s, u"alpha"_s},
            true);
        row(
            "two keys", [](ParseQuery &q) { q.ascending(u"accountName"_s).descending(u"displayName"_s); },
            {u"gamma"_s, u"beta"_s, u"alpha"_s}, true);
        row(
            "newest first", [](ParseQuery &q) { q.descending(u"createdAt"_s); }, {u"gamma"_s, u"beta"_s, u"alpha"_s},
            true);
        row(
            "limit", [](ParseQuery &q) { q.ascending(u"displayName"_s).limit(2); }, {u"alpha"_s, u"beta"_s}, true);
        row("limit zero", [](ParseQuery &q) { q.limit(0); }, {});
    }

    void queries()
    {
        QFETCH(QueryEdit, edit);
        QFETCH(QStringList, expected);
        QFETCH(bool, ordered);

        ParseQuery query(u"UserRepository"_s);
        query.equalTo(u"user"_s, m_alice.user);
        edit(query);
        AWAIT_OK(rows, m_alice.client->find(query));
        QStringList names = namesOf(rows);
        if (!ordered) {
            names.sort();
        }
        QCOMPARE(names, expected);
        for (const ParseObject &found : rows) {
            QCOMPARE(found.className(), u"UserRepository"_s);
            QVERIFY(!found.objectId().isEmpty());
        }
    }

    void includeDottedPath()
    {
        // Alice opens a review of her repository and adds Bob, who then reads it through his row.
        ParseObject review(u"Review"_s);
        review.setPointer(u"user"_s, m_alice.user);
        review.setPointer(u"repo"_s, m_repositories[u"beta"_s]);
        review.set(u"title"_s, uniqueText(u"include"_s));
        AWAIT_OK(reviewSaved, m_alice.client->save(review));
        ParseObject participant(u"ReviewUser"_s);
        participant.setPointer(u"review"_s, review);
        participant.setPointer(u"user"_s, m_bob.user);
        participant.set(u"role"_s, u"reviewer"_s);
        AWAIT_OK(participantSaved, m_alice.client->save(participant));
        // The server fills in the review's repository and says so in its answer.
        QCOMPARE(participant.objectAt(u"repo"_s).objectId(), m_repositories[u"beta"_s].objectId());

        ParseQuery query(u"ReviewUser"_s);
        query.equalTo(u"review"_s, review).include(u"review.repo"_s);
        AWAIT_OK(row, m_bob.client->first(query));
        QCOMPARE(row.objectId(), participant.objectId());
        const ParseObject included = row.objectAt(u"review"_s);
        QCOMPARE(included.value(u"title"_s), review.value(u"title"_s));
        QCOMPARE(included.objectAt(u"repo"_s).value(u"url"_s), m_repositories[u"beta"_s].value(u"url"_s));

        // Without include, a pointer stays a pointer.
        AWAIT_OK(plain, m_bob.client->get(u"ReviewUser"_s, participant.objectId()));
        QCOMPARE(plain.objectAt(u"review"_s).objectId(), review.objectId());
        QVERIFY(!plain.objectAt(u"review"_s).has(u"title"_s));
    }

    void uploadFile_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("PNG, signed in") << true << u"avatar.png"_s << u"image/png"_s << true;
        QTest::newRow("PNG, signed out") << false << u"avatar.png"_s << u"image/png"_s << false;
        QTest::newRow("not a PNG") << true << u"notes.txt"_s << u"text/plain"_s << false;
    }

    void uploadFile()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, name);
        QFETCH(QString, contentType);
        QFETCH(bool, accepted);

        ParseClient *client = signedIn ? m_alice.client.get() : &m_anonymous;
        const auto answer = awaitTask(client->uploadFile(name, kPng, contentType));
        QVERIFY2(answer, describe(answer).constData());
        QVERIFY2(answer->ok() == accepted, describe(answer).constData());
        if (accepted) {
            QVERIFY(answer->value().name.endsWith(name));
            QVERIFY(answer->value().url.isValid());
            QCOMPARE(answer->value().toJson().value("__type"_L1), QJsonValue(u"File"_s));
        } else {
            QCOMPARE(answer->error().kind, Kind::Refused);
            QCOMPARE(answer->error().httpStatus, 400);
            QVERIFY(!answer->error().message.isEmpty());
        }
    }

    void currentUserProfile()
    {
        AWAIT_OK(file, m_alice.client->uploadFile(u"me.png"_s, kPng, u"image/png"_s));
        ParseObject me = m_alice.client->currentUser();
        me.set(u"displayName"_s, u"Alice A."_s);
        me.set(u"avatarFile"_s, file.toJson());
        AWAIT_OK(saved, m_alice.client->saveCurrentUser());
        QVERIFY(!m_alice.client->currentUser().isDirty());

        // A second client that starts from Alice's kept session sees what the server stored.
        auto stored = awaitTask(m_alice.store->load());
        QVERIFY(stored && *stored);
        QCOMPARE((*stored)->value("displayName"_L1), QJsonValue(u"Alice A."_s));
        MemorySessionStore copyStore;
        awaitTask(copyStore.save(**stored));
        ParseClient other(&copyStore);
        other.configure(m_backend->config);
        awaitTask(other.restoreSession());
        AWAIT_OK(fetched, other.fetchCurrentUser());
        QCOMPARE(fetched.objectId(), m_alice.user.objectId());
        QCOMPARE(fetched.value(u"displayName"_s), QJsonValue(u"Alice A."_s));
        QCOMPARE(fetched.value(u"avatarFile"_s).toObject().value("name"_L1), QJsonValue(file.name));
        QCOMPARE(fetched.value(u"sessionToken"_s), QJsonValue(m_alice.client->sessionToken()));
    }

    void cloudFunctionErrors_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // The test backend configures only Anthropic (pointed at a stand-in); xAI has no key there.
        const QJsonObject prompt{{"prompt"_L1, "Review this."_L1}, {"model"_L1, "any"_L1}, {"vendor"_L1, "xai"_L1}};
        QTest::newRow("signUp with a weak password")
            << false << u"signUp"_s
            << QJsonObject{{"email"_L1, uniqueEmail(u"weak"_s)}, {"password"_L1, "alllowercase1"_L1}} << Kind::Refused
            << 400 << u"Password must contain at least one uppercase letter"_s;
        QTest::newRow("AI prompt without a configured vendor")
            << true << u"sendAiPrompt"_s << prompt << Kind::Refused << 400
            << u"The AI vendor \"xai\" is not configured on this server."_s;
        QTest::newRow("AI prompt signed out") << false << u"sendAiPrompt"_s << prompt << Kind::Unauthorised << 401
                                              << u"Sign in to use AI review agents."_s;
    }

    void cloudFunctionErrors()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, function);
        QFETCH(QJsonObject, params);
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(QString, message);

        ParseClient *client = signedIn ? m_alice.client.get() : &m_anonymous;
        AWAIT_ERROR(error, client->callFunction(function, params));
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.httpStatus, status);
        QCOMPARE(error.message, message);
        QVERIFY(error.code != 0);
    }

    void errors_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");

        const ParseConfig config = m_backend->config;
        const QString email = m_alice.email;
        ParseConfig unreachable = config;
        unreachable.serverUrl = QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(closedPort()));

        QTest::newRow("wrong password") << Operation([=] {
            return logInOnNewClient(config, email, u"Wrong-Password-1"_s);
        }) << Kind::NotFound << 404 << 101;
        QTest::newRow("user name case is the caller's business")
            << Operation([=] { return logInOnNewClient(config, email.toUpper(), kPassword); }) << Kind::NotFound << 404
            << 101;
        QTest::newRow("invalid session") << Operation([=] { return fetchUserWithToken(config, u"r:not-a-session"_s); })
                                         << Kind::Unauthorised << 400 << 209;
        QTest::newRow("repositories are read-only") << Operation([this] {
            ParseObject repository = ParseObject::withoutData(u"Repository"_s, m_repositories[u"alpha"_s].objectId());
            repository.set(u"url"_s, u"https://example.com/other.git"_s);
            return m_alice.client->save(repository);
        }) << Kind::Forbidden << 400 << 119;
        QTest::newRow("another user's registration") << Operation([this] {
            ParseObject registration =
                ParseObject::withoutData(u"UserRepository"_s, m_registrations[u"alpha"_s].objectId());
            registration.set(u"displayName"_s, u"mine now"_s);
            return m_bob.client->save(registration);
        }) << Kind::NotFound << 404 << 101;
        QTest::newRow("no such object") << Operation([this] {
            return toStatus(m_alice.client->get(u"Review"_s, u"doesNotExist"_s));
        }) << Kind::NotFound << 404 << 101;
        QTest::newRow("first with no match") << Operation([this] {
            ParseQuery query(u"Review"_s);
            query.equalTo(u"title"_s, uniqueText(u"nothing"_s));
            return toStatus(m_alice.client->first(query));
        }) << Kind::NotFound << 200 << 101;
        QTest::newRow("server unreachable")
            << Operation([=] { return getOnNewClient(unreachable, u"Review"_s, u"any"_s); }) << Kind::Network << 0 << 0;
    }

    void errors()
    {
        QFETCH(Operation, operation);
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(int, code);

        AWAIT_ERROR(error, operation());
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.httpStatus, status);
        QCOMPARE(error.code, code);
        QVERIFY(!error.message.isEmpty());
    }

    void sessionPersistence()
    {
        MemorySessionStore store;
        ParseClient client(&store);
        client.configure(m_backend->config);
        AWAIT_OK(user, client.logIn(m_alice.email, kPassword));
        QCOMPARE(user.objectId(), m_alice.user.objectId());
        QVERIFY(!client.sessionToken().isEmpty());
        QVERIFY(client.sessionToken() != m_alice.client->sessionToken()); // a session of its own
        auto kept = awaitTask(store.load());
        QVERIFY(kept && *kept);
        QCOMPARE((*kept)->value("sessionToken"_L1), QJsonValue(client.sessionToken()));
        QCOMPARE((*kept)->value("objectId"_L1), QJsonValue(user.objectId()));

        // Restoring reads the store only: this client cannot reach any server.
        ParseClient restarted(&store);
        ParseConfig nowhere = m_backend->config;
        nowhere.serverUrl = QUrl(u"http://127.0.0.1:%1/parse/"_s.arg(closedPort()));
        restarted.configure(nowhere);
        const auto restored = awaitTask(restarted.restoreSession());
        QVERIFY(restored);
        QCOMPARE(restored->objectId(), user.objectId());
        QCOMPARE(restarted.currentUser().objectId(), user.objectId());
        QCOMPARE(restarted.sessionToken(), client.sessionToken());
        restarted.configure(m_backend->config);
        AWAIT_OK(me, restarted.fetchCurrentUser());
        QCOMPARE(me.value(u"username"_s), QJsonValue(m_alice.email));

        AWAIT_OK(loggedOut, client.logOut());
        QVERIFY(client.currentUser().isNull());
        QVERIFY(client.sessionToken().isEmpty());
        kept = awaitTask(store.load());
        QVERIFY(kept && !*kept);
        // The session ended on the server too: the restarted client's copy of it is dead.
        AWAIT_ERROR(ended, restarted.fetchCurrentUser());
        QCOMPARE(ended.kind, Kind::Unauthorised);

        // A failed sign-in leaves no trace of the previous session.
        AWAIT_OK(again, client.logIn(m_alice.email, kPassword));
        AWAIT_ERROR(refused, client.logIn(m_alice.email, u"Wrong-Password-1"_s));
        QVERIFY(client.currentUser().isNull());
        QVERIFY(client.sessionToken().isEmpty());
        kept = awaitTask(store.load());
        QVERIFY(kept && !*kept);
    }

    void requestPasswordReset() { AWAIT_OK(sent, m_anonymous.requestPasswordReset(m_bob.email)); }

    void signedOutAndUnconfigured()
    {
        ParseClient unconfigured(nullptr);
        QVERIFY(!unconfigured.isConfigured());
        AWAIT_ERROR(noServer, unconfigured.get(u"Review"_s, u"x"_s));
        QCOMPARE(noServer.kind, Kind::Network);

        AWAIT_ERROR(noUser, m_anonymous.fetchCurrentUser());
        QCOMPARE(noUser.kind, Kind::Unauthorised);
        AWAIT_OK(nothingToEnd, m_anonymous.logOut());
    }

private:
    std::optional<Backend> m_backend;
    ParseClient m_anonymous{nullptr};
    Account m_alice;
    Account m_bob;
    QDateTime m_base;
    std::map<QString, ParseObject> m_repositories;
    std::map<QString, ParseObject> m_registrations;
};

QTEST_GUILESS_MAIN(tst_ParseClient)
#include "tst_parse_client.moc"
