#pragma once

#include "core/parse/parse_config.h"
#include "core/parse/parse_object.h"
#include "core/parse/parse_query.h"
#include "core/parse/result.h"
#include "core/parse/session_store.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvalen::parse {

struct ParseFile
{
    QString name; // as the server stored it
    QUrl url;
    [[nodiscard]] QJsonObject toJson() const; // {"__type":"File","name","url"}
};

// The REST side of our backend. Every request carries X-Parse-Application-Id and
// X-Parse-Client-Key, and X-Parse-Session-Token while a user is signed in. Network failures
// come back as failed results, like refusals; nothing throws.
class ParseClient : public QObject
{
    Q_OBJECT

public:
    explicit ParseClient(SessionStore *sessionStore, QObject *parent = nullptr);
    ~ParseClient() override;

    void configure(const ParseConfig &config);
    [[nodiscard]] const ParseConfig &config() const;
    [[nodiscard]] bool isConfigured() const;

    // The signed-in user as last persisted (with "sessionToken"), or a null object.
    [[nodiscard]] ParseObject currentUser() const;
    [[nodiscard]] QString sessionToken() const;
    // Reads the persisted user from the session store; no request.
    QCoro::Task<ParseObject> restoreSession();

    QCoro::Task<Result<ParseObject>> logIn(QString username, QString password);
    // Forgets the local session first, then ends it on the server; the local state is gone
    // whatever the server answers.
    QCoro::Task<Status> logOut();
    QCoro::Task<Status> requestPasswordReset(QString email);
    QCoro::Task<Result<ParseObject>> fetchCurrentUser(); // GET /users/me; refreshes the persisted copy
    QCoro::Task<Status> saveCurrentUser(); // PUT /users/<id> with the user's pending changes

    QCoro::Task<Result<ParseObject>> get(QString className, QString objectId, QStringList include = {});
    QCoro::Task<Result<QList<ParseObject>>> find(ParseQuery query);
    QCoro::Task<Result<ParseObject>> first(ParseQuery query); // NotFound when nothing matches
    QCoro::Task<Status> save(ParseObject object); // create or update; the object takes the answer
    QCoro::Task<Status> remove(ParseObject object);

    QCoro::Task<Result<ParseFile>> uploadFile(QString name, QByteArray data, QString contentType);
    // POST /functions/<name>; answers the "result" member.
    QCoro::Task<Result<QJsonValue>> callFunction(QString name, QJsonObject params);
    // The same for a function that may be silent for longer than kTimeout (an AI prompt).
    QCoro::Task<Result<QJsonValue>> callFunction(QString name, QJsonObject params, std::chrono::milliseconds timeout);

    // How long a request may go without any data moving before it fails as a network error.
    static constexpr std::chrono::seconds kTimeout{30};

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvalen::parse
