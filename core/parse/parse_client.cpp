/*
 * Sends the backend's REST requests and keeps the signed-in user and its session token. Every
 * public call builds a Call, hands it to Private::send, and turns the JSON answer or the
 * ParseError into its own Result or Status. send() adds the address, headers and timeout, awaits
 * the reply, and sorts the outcome into network failure, refusal, unreadable answer or JSON
 * object. logIn, logOut, restoreSession, fetchCurrentUser and saveCurrentUser share the current
 * user and token in Private and mirror them into the optional SessionStore. The destructor aborts
 * the requests still in inFlight so their coroutines end as failures.
 */
#include "core/parse/parse_client.h"

#include "core/parse/parse_logging.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>

namespace korvalen::parse {

using namespace Qt::StringLiterals;

namespace {

// The reply is still inside its own finished() signal when the awaiting coroutine resumes.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// Used both to pick the /users endpoint and as the class name given to every user object built
// from an answer.
const auto kUserClass = u"_User"_s;

// System classes have their own endpoints; any other name goes under /classes, e.g. "_Role" gives
// "/roles" and "Note" gives "/classes/Note". The class name is used as given, without
// percent-encoding.
QString classPath(const QString &className)
{
    if (className == kUserClass) {
        return u"/users"_s;
    }
    if (className == "_Role"_L1) {
        return u"/roles"_s;
    }
    if (className == "_Session"_L1) {
        return u"/sessions"_s;
    }
    return "/classes/"_L1 + className;
}

// Percent-encodes every character outside the unreserved set, so an id or file name stays one path
// segment: "a b/c" becomes "a%20b%2Fc".
QString pathPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray toBody(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// No HTTP status and no Parse code mark a refusal made before any request was sent.
ParseError notSignedIn()
{
    return {ParseError::Kind::Unauthorised, 0, 0, u"Not signed in."_s};
}

ParseError refusedLocally(const QString &message)
{
    return {ParseError::Kind::Refused, 0, 0, message};
}

// One request as the client sends it.
struct Call
{
    QByteArray verb;
    QString path; // below the server URL, starting with "/", already percent-encoded
    QUrlQuery query = {};
    QByteArray body = {};
    QByteArray contentType = {}; // empty without a body
    std::optional<QString> sessionToken = std::nullopt; // the signed-in user's when not given
    bool revocableSession = false;
    std::chrono::milliseconds timeout = ParseClient::kTimeout;
};

// Fills the first five members in declaration order, so the query stays empty and the session
// token defaults to the signed-in user's.
Call jsonCall(QByteArray verb, QString path, const QJsonObject &body)
{
    return {std::move(verb), std::move(path), {}, toBody(body), "application/json"};
}

} // namespace

// The pointer form the server expects when a file is stored in a field.
QJsonObject ParseFile::toJson() const
{
    return {{"__type"_L1, "File"_L1}, {"name"_L1, name}, {"url"_L1, url.toString(QUrl::FullyEncoded)}};
}

// currentUser and sessionToken are set and cleared together by the session methods; closing is set
// only by the destructor.
struct ParseClient::Private
{
    SessionStore *sessionStore = nullptr;
    QNetworkAccessManager *nam = nullptr;
    ParseConfig config;
    ParseObject currentUser;
    QString sessionToken;
    QSet<QNetworkReply *> inFlight;
    bool closing = false;

    // The LiveQuery address is not needed for REST, so it is not checked here.
    [[nodiscard]] bool isConfigured() const
    {
        return config.serverUrl.isValid() && !config.serverUrl.isEmpty() && !config.appId.isEmpty()
            && !config.clientKey.isEmpty();
    }

    QCoro::Task<Result<QJsonObject>> send(Call call);
};

QCoro::Task<Result<QJsonObject>> ParseClient::Private::send(Call call)
{
    // Checked before building anything, so a request started during destruction fails at once.
    if (closing) {
        co_return ParseError::network(u"The connection to the server was closed."_s);
    }
    if (!isConfigured()) {
        co_return ParseError::network(u"No server is configured."_s);
    }

    QString base = QString::fromLatin1(config.serverUrl.toEncoded());
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    // StrictMode because the path is already percent-encoded and must not be encoded a second
    // time.
    QUrl url = QUrl::fromEncoded((base + call.path).toLatin1(), QUrl::StrictMode);
    if (!call.query.isEmpty()) {
        url.setQuery(call.query);
    }

    QNetworkRequest request(url);
    request.setRawHeader("X-Parse-Application-Id", config.appId.toUtf8());
    request.setRawHeader("X-Parse-Client-Key", config.clientKey.toUtf8());
    // An unset token means the signed-in user's; an empty one set on purpose, as logIn does, sends
    // no header at all.
    if (const QString token = call.sessionToken.value_or(sessionToken); !token.isEmpty()) {
        request.setRawHeader("X-Parse-Session-Token", token.toUtf8());
    }
    if (call.revocableSession) {
        request.setRawHeader("X-Parse-Revocable-Session", "1");
    }
    if (!call.contentType.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, call.contentType);
    }
    // The timeout counts time without data moving, not the whole transfer: 30 s becomes 30000 ms.
    request.setTransferTimeout(static_cast<int>(call.timeout.count()));

    ReplyPtr reply(nam->sendCustomRequest(request, call.verb, call.body));
    // Registered while it waits so the destructor can abort it; removed as soon as the reply has
    // finished.
    inFlight.insert(reply.get());
    co_await reply.get();
    inFlight.remove(reply.get());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived at all, so the body is not read.
    if (!status.isValid()) {
        qCInfo(lcParse).nospace().noquote()
            << call.verb << " " << call.path << " failed without an answer: " << reply->error();
        if (closing) {
            co_return ParseError::network(u"The connection to the server was closed."_s);
        }
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Only the transfer timeout cancels a reply while the client lives.
            co_return ParseError::network(u"The server did not answer within %1 s."_s.arg(
                std::chrono::duration_cast<std::chrono::seconds>(call.timeout).count()));
        }
        co_return ParseError::network(reply->errorString());
    }

    const int httpStatus = status.toInt();
    const QByteArray body = reply->readAll();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject json = document.object();

    // The status is checked before the JSON so that a non-JSON error page still becomes a refusal;
    // its code is then 0 and the message falls back to the status, e.g. "The server answered 502
    // Bad Gateway.", which fromHttp files as a server fault.
    if (httpStatus < 200 || httpStatus >= 300) {
        const int code = json.value("code"_L1).toInt();
        QString message = json.value("error"_L1).toString();
        if (message.isEmpty()) {
            message = u"The server answered %1 %2."_s.arg(httpStatus)
                          .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        }
        qCInfo(lcParse).nospace().noquote()
            << call.verb << " " << call.path << " refused: HTTP " << httpStatus << ", code " << code;
        co_return ParseError::fromHttp(httpStatus, code, message);
    }
    // A success status with a body that is not a JSON object is a protocol fault, reported with
    // the status kept for the caller.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcParse).nospace().noquote()
            << call.verb << " " << call.path << ": HTTP " << httpStatus << " with a body that is not a JSON object ("
            << body.size() << " bytes)";
        ParseError error = ParseError::badAnswer(u"The server's answer could not be read."_s);
        error.httpStatus = httpStatus;
        co_return error;
    }
    qCDebug(lcParse).nospace().noquote() << call.verb << " " << call.path << ": HTTP " << httpStatus << ", "
                                         << body.size() << " bytes";
    co_return json;
}

// The network manager is a child of the client and goes with it; the session store may be null,
// and each use checks for that.
ParseClient::ParseClient(SessionStore *sessionStore, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->sessionStore = sessionStore;
    d->nam = new QNetworkAccessManager(this);
}

ParseClient::~ParseClient()
{
    // Every waiting request ends now, as a failure, while this object can still be read.
    d->closing = true;
    // A copy is walked because each abort can resume its send() coroutine, which removes the reply
    // from the set while the loop runs.
    const auto replies = d->inFlight;
    for (QNetworkReply *reply : replies) {
        reply->abort();
    }
}

void ParseClient::configure(const ParseConfig &config)
{
    d->config = config;
}

const ParseConfig &ParseClient::config() const
{
    return d->config;
}

bool ParseClient::isConfigured() const
{
    return d->isConfigured();
}

ParseObject ParseClient::currentUser() const
{
    return d->currentUser;
}

QString ParseClient::sessionToken() const
{
    return d->sessionToken;
}

// The stored JSON must hold both a session token and an objectId; otherwise the client stays
// signed out and nothing is changed.
QCoro::Task<ParseObject> ParseClient::restoreSession()
{
    if (!d->sessionStore) {
        co_return ParseObject();
    }
    // The store's load is awaited, so the guard tells whether the client still exists before its
    // state is written.
    QPointer<ParseClient> self(this);
    const std::optional<QJsonObject> stored = co_await d->sessionStore->load();
    if (!self || !stored) {
        co_return ParseObject();
    }
    const QString token = stored->value("sessionToken"_L1).toString();
    const ParseObject user = ParseObject::fromJson(kUserClass, *stored);
    if (token.isEmpty() || user.objectId().isEmpty()) {
        qCInfo(lcParse) << "the stored session is incomplete; staying signed out";
        co_return ParseObject();
    }
    d->currentUser = user;
    d->sessionToken = token;
    qCInfo(lcParse) << "restored the session of user" << user.objectId();
    co_return user;
}

// The old session is forgotten before the request, so a failed sign-in leaves the client signed
// out.
QCoro::Task<Result<ParseObject>> ParseClient::logIn(QString username, QString password)
{
    QPointer<ParseClient> self(this);
    d->currentUser = {};
    d->sessionToken.clear();
    if (d->sessionStore) {
        co_await d->sessionStore->clear();
        if (!self) {
            co_return ParseError::network(u"The connection to the server was closed."_s);
        }
    }

    Call call = jsonCall("POST", u"/login"_s, QJsonObject{{"username"_L1, username}, {"password"_L1, password}});
    // An explicitly empty token keeps any session header off the sign-in request.
    call.sessionToken = QString();
    call.revocableSession = true;
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    const QJsonObject &json = answer.value();
    const QString token = json.value("sessionToken"_L1).toString();
    const ParseObject user = ParseObject::fromJson(kUserClass, json);
    // Both the token and the user's id must be present before either is taken.
    if (token.isEmpty() || user.objectId().isEmpty()) {
        co_return ParseError::badAnswer(u"The server's sign-in answer has no session."_s);
    }
    d->currentUser = user;
    d->sessionToken = token;
    qCInfo(lcParse) << "signed in user" << user.objectId();

    // A failure to persist is only logged: the sign-in itself has succeeded and the user is
    // returned.
    if (d->sessionStore != nullptr && !co_await d->sessionStore->save(json)) {
        qCWarning(lcParse) << "could not keep the session of user" << user.objectId() << "for the next start";
    }
    co_return user;
}

QCoro::Task<Status> ParseClient::logOut()
{
    QPointer<ParseClient> self(this);
    // Token and id are copied first because the local state is cleared before the server is told.
    const QString token = d->sessionToken;
    const QString userId = d->currentUser.objectId();
    d->currentUser = {};
    d->sessionToken.clear();
    if (d->sessionStore) {
        co_await d->sessionStore->clear();
        if (!self) {
            co_return Done{};
        }
    }
    // With no token there is no server session to end, so no request is made.
    if (token.isEmpty()) {
        co_return Done{};
    }
    qCInfo(lcParse) << "signed out user" << userId;

    Call call = jsonCall("POST", u"/logout"_s, {});
    // The copied token is passed explicitly, since the stored one is already empty.
    call.sessionToken = token;
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    co_return Done{};
}

QCoro::Task<Status> ParseClient::requestPasswordReset(QString email)
{
    // GCC 12 miscompiles braced lists inside a co_await expression: calls are built beforehand.
    Call call = jsonCall("POST", u"/requestPasswordReset"_s, {{"email"_L1, email}});
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    co_return Done{};
}

// GET /users/me needs the stored token, so without one it fails locally as Unauthorised.
QCoro::Task<Result<ParseObject>> ParseClient::fetchCurrentUser()
{
    if (d->sessionToken.isEmpty()) {
        co_return notSignedIn();
    }
    QPointer<ParseClient> self(this);
    Call call{"GET", u"/users/me"_s};
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    const QJsonObject &json = answer.value();
    if (json.value("objectId"_L1).toString().isEmpty()) {
        co_return ParseError::badAnswer(u"The server's answer names no user."_s);
    }
    ParseObject user = d->currentUser;
    // A different or absent user replaces the current one; the same user is merged, so edits not
    // yet saved survive the refresh.
    if (user.isNull() || user.objectId() != json.value("objectId"_L1).toString()) {
        user = ParseObject::fromJson(kUserClass, json);
        d->currentUser = user;
    } else {
        user.applyServerData(json, {}); // keeps the changes not saved yet
    }
    // The token is put back when the answer lacks it, so the persisted copy can still be restored
    // on the next start.
    if (!user.has(u"sessionToken"_s)) {
        user.applyServerData({{"sessionToken"_L1, d->sessionToken}}, {});
    }
    if (d->sessionStore != nullptr && !co_await d->sessionStore->save(user.toJson())) {
        qCWarning(lcParse) << "could not keep the refreshed user" << user.objectId();
    }
    co_return user;
}

// Nothing is sent while the user has no pending changes; the answer is merged with the changes
// that were sent.
QCoro::Task<Status> ParseClient::saveCurrentUser()
{
    ParseObject user = d->currentUser;
    if (user.isNull() || d->sessionToken.isEmpty()) {
        co_return notSignedIn();
    }
    if (!user.isDirty()) {
        co_return Done{};
    }
    QPointer<ParseClient> self(this);
    const QJsonObject changes = user.pendingChanges();
    Call call = jsonCall("PUT", "/users/"_L1 + pathPart(user.objectId()), changes);
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    user.applyServerData(answer.value(), changes);
    // The store is written only if the client still exists and the signed-in user is still the one
    // that was saved.
    if (!self.isNull() && d->sessionStore != nullptr && user.sameObject(d->currentUser)
        && !co_await d->sessionStore->save(user.toJson())) {
        qCWarning(lcParse) << "could not keep the saved user" << user.objectId();
    }
    co_return Done{};
}

QCoro::Task<Result<ParseObject>> ParseClient::get(QString className, QString objectId, QStringList include)
{
    // The include names are joined with commas, e.g. {"author","tags"} gives "author,tags", and
    // then percent-encoded.
    Call call{"GET", classPath(className) + u'/' + pathPart(objectId)};
    if (!include.isEmpty()) {
        call.query.addQueryItem(u"include"_s, pathPart(include.join(u',')));
    }
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    // An answer without an objectId is not taken as an object.
    if (answer.value().value("objectId"_L1).toString().isEmpty()) {
        co_return ParseError::badAnswer(u"The server's answer is not an object."_s);
    }
    co_return ParseObject::fromJson(className, answer.value());
}

// A single item that is not an object fails the whole result; every object gets the query's class
// name.
QCoro::Task<Result<QList<ParseObject>>> ParseClient::find(ParseQuery query)
{
    Call call{"GET", classPath(query.className()), query.toUrlQuery()};
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    const QJsonValue results = answer.value().value("results"_L1);
    if (!results.isArray()) {
        co_return ParseError::badAnswer(u"The server's answer has no results."_s);
    }
    QList<ParseObject> objects;
    const QJsonArray array = results.toArray();
    objects.reserve(array.size());
    for (const QJsonValue item : array) {
        if (!item.isObject()) {
            co_return ParseError::badAnswer(u"The server's answer holds something that is not an object."_s);
        }
        objects.append(ParseObject::fromJson(query.className(), item.toObject()));
    }
    co_return objects;
}

QCoro::Task<Result<ParseObject>> ParseClient::first(ParseQuery query)
{
    // The query was taken by value, so the caller's limit is left as it was.
    query.limit(1);
    auto found = co_await find(std::move(query));
    if (!found) {
        co_return found.error();
    }
    if (found.value().isEmpty()) {
        // Parse's "object not found" code, on an answer that was itself fine.
        co_return ParseError{ParseError::Kind::NotFound, 200, 101, u"Nothing matches the query."_s};
    }
    co_return found.value().constFirst();
}

QCoro::Task<Status> ParseClient::save(ParseObject object)
{
    if (object.isNull() || object.className().isEmpty()) {
        co_return refusedLocally(u"There is no object to save."_s);
    }
    // No objectId means a POST to the class path; otherwise a PUT to the object's path. A new
    // object is always sent, even with no changes.
    const bool isNew = object.objectId().isEmpty();
    if (!isNew && !object.isDirty()) {
        co_return Done{};
    }
    const QJsonObject changes = object.pendingChanges();
    const QString path = classPath(object.className());
    Call call =
        isNew ? jsonCall("POST", path, changes) : jsonCall("PUT", path + u'/' + pathPart(object.objectId()), changes);
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    // Only a creation must name the new object's id; an update's answer may leave it out.
    if (isNew && answer.value().value("objectId"_L1).toString().isEmpty()) {
        co_return ParseError::badAnswer(u"The server did not say which object it created."_s);
    }
    object.applyServerData(answer.value(), changes);
    co_return Done{};
}

QCoro::Task<Status> ParseClient::remove(ParseObject object)
{
    // Without an id there is no server path to delete, so nothing is sent.
    if (object.objectId().isEmpty()) {
        co_return refusedLocally(u"The object was never saved."_s);
    }
    Call call{"DELETE", classPath(object.className()) + u'/' + pathPart(object.objectId())};
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    co_return Done{};
}

QCoro::Task<Result<ParseFile>> ParseClient::uploadFile(QString name, QByteArray data, QString contentType)
{
    // The body goes out raw with the caller's content type; the name is percent-encoded into one
    // path segment.
    Call call{"POST", "/files/"_L1 + pathPart(name), {}, std::move(data), contentType.toUtf8()};
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    ParseFile file{answer.value().value("name"_L1).toString(), QUrl(answer.value().value("url"_L1).toString())};
    // The server may store the file under a name other than the one asked for, so its answer must
    // give both the name and a valid URL.
    if (file.name.isEmpty() || !file.url.isValid()) {
        co_return ParseError::badAnswer(u"The server did not say where it keeps the file."_s);
    }
    co_return file;
}

QCoro::Task<Result<QJsonValue>> ParseClient::callFunction(QString name, QJsonObject params)
{
    // Delegates with the default timeout.
    return callFunction(std::move(name), std::move(params), kTimeout);
}

QCoro::Task<Result<QJsonValue>> ParseClient::callFunction(
    QString name, QJsonObject params, std::chrono::milliseconds timeout)
{
    Call call = jsonCall("POST", "/functions/"_L1 + pathPart(name), params);
    // Replaces the default 30 s for this call only.
    call.timeout = timeout;
    const auto answer = co_await d->send(std::move(call));
    if (!answer) {
        co_return answer.error();
    }
    // A function that returns nothing answers {}: an absent result is not a fault.
    co_return answer.value().value("result"_L1);
}

} // namespace korvalen::parse
