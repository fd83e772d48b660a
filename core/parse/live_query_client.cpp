/*
 * A WebSocket client for a LiveQuery server. subscribe() stores an Entry keyed by a fresh request
 * id, opens the socket if none is open, and suspends its coroutine on a shared Waiter. The Waiter
 * is settled by the server's "subscribed" or "error", a 30-second timeout, or a lost connection.
 * The connection moves Idle, Opening, Handshaking, Ready. A loss while entries remain moves it to
 * Waiting and then to a retry with a doubling delay. After a reconnect every entry is subscribed
 * again, and reconnected() fires once all previously confirmed subscriptions are confirmed anew.
 * Incoming events flow from onMessage through onEvent to the matching LiveQuerySubscription's
 * signals.
 */
#include "core/parse/live_query_client.h"

#include "core/parse/parse_logging.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <coroutine>
#include <map>
#include <optional>
#include <set>

namespace korvalen::parse {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The delay starts here, doubles after each loss and returns to this value on "connected".
// Example: 500ms, 1s, 2s, 4s, 8s, then 10s for every later attempt.
constexpr std::chrono::milliseconds kFirstRetry = 500ms;
constexpr std::chrono::milliseconds kLongestRetry = 10s;
// From opening the socket to the server's "connected".
constexpr std::chrono::milliseconds kHandshakeTimeout = 15s;
// From subscribe() to the server's "subscribed".
constexpr std::chrono::milliseconds kAnswerTimeout = 30s;
// A silent connection (a laptop that slept, a dead route) is noticed after one to two of these.
constexpr std::chrono::milliseconds kPingInterval = 30s;

// One subscribe() waiting for the server's answer; shared with the coroutine, which must not
// touch the client after it resumes (the client may be gone by then).
struct Waiter
{
    QPointer<LiveQuerySubscription> subscription;
    std::optional<ParseError> error;
    // Set once by settle; whichever of answer, refusal, timeout or loss comes first decides the
    // outcome, and later calls are ignored.
    bool settled = false;
    // Keeps the coroutine from being resumed a second time.
    bool resumed = false;
    // Null until the coroutine suspends in WaiterAwaitable.
    std::coroutine_handle<> coroutine;
};

struct WaiterAwaitable
{
    std::shared_ptr<Waiter> waiter;
    // When the waiter is already settled before co_await, the coroutine carries on without
    // suspending.
    [[nodiscard]] bool await_ready() const noexcept { return waiter->settled; }
    void await_suspend(std::coroutine_handle<> coroutine) const noexcept { waiter->coroutine = coroutine; }
    void await_resume() const noexcept { }
};

// Resumes the suspended coroutine inline, so the rest of subscribe() runs inside whichever handler
// called settle.
void settle(const std::shared_ptr<Waiter> &waiter, std::optional<ParseError> error)
{
    if (waiter->settled) {
        return;
    }
    waiter->settled = true;
    waiter->error = std::move(error);
    // Before the coroutine suspended, await_ready() sees the answer by itself.
    if (waiter->coroutine && !waiter->resumed) {
        waiter->resumed = true;
        waiter->coroutine.resume();
    }
}

ParseError closedError()
{
    return ParseError::network(u"The LiveQuery connection was closed."_s);
}

} // namespace

LiveQuerySubscription::LiveQuerySubscription(ParseQuery query, int requestId, QObject *parent)
    : QObject(parent)
    , m_query(std::move(query))
    , m_requestId(requestId)
{
}

struct LiveQueryClient::Private
{
    enum class State {
        Idle, // no socket; the next subscribe() opens one
        Opening, // socket opening
        Handshaking, // "connect" sent, waiting for "connected"
        Ready,
        Waiting, // dropped; the retry timer opens the next attempt
    };

    struct Entry
    {
        QPointer<LiveQuerySubscription> subscription;
        ParseQuery query;
        std::shared_ptr<Waiter> waiter; // null once subscribe() answered
    };

    // The owning client, used as the sender of its signals and as the context for deferred calls.
    LiveQueryClient *q = nullptr;
    ParseConfig config;
    std::function<QString()> sessionToken;
    QWebSocket *socket = nullptr;
    State state = State::Idle;
    std::map<int, Entry> entries;
    std::set<int> resubscribing; // delivered subscriptions not yet confirmed on the new connection
    // True from a loss that left entries behind until every previously confirmed subscription is
    // confirmed again. It gates the reconnected() signal.
    bool reconnecting = false;
    // Ids only grow, so a late timeout or server message for an erased id finds no entry.
    int nextRequestId = 1;
    std::chrono::milliseconds retryDelay = kFirstRetry;
    QTimer retryTimer;
    QTimer handshakeTimer;
    QTimer pingTimer;
    // Cleared by a pong and by any incoming message, so ordinary traffic also counts as a sign of
    // life.
    bool awaitingPong = false;
    // Failed subscribe() calls to resume from the event loop rather than from inside a socket signal.
    std::vector<std::pair<std::shared_ptr<Waiter>, ParseError>> failing;

    void open();
    void onSocketConnected();
    void onMessage(const QString &text);
    void onEvent(const QString &op, const QJsonObject &message);
    void onError(const QJsonObject &message);
    void connectionLost(const ParseError &error);
    void sendSubscribe(int requestId, const Entry &entry);
    void send(const QJsonObject &message);
    void checkReconnected();
    // Ends every subscribe() still waiting, with `error`; the caller resumes them afterwards.
    std::vector<std::shared_ptr<Waiter>> takeWaiters(const ParseError &error);
    void failLater(const std::vector<std::shared_ptr<Waiter>> &waiters, const ParseError &error);
    void flushFailing();
    void shutDown(bool notify);

    // Empty when no callback was given; an empty token is left out of both "connect" and
    // "subscribe".
    [[nodiscard]] QString token() const { return sessionToken ? sessionToken() : QString(); }
};

// The handshake timer covers both opening the socket and waiting for "connected". It is stopped
// only by "connected" or by connectionLost.
void LiveQueryClient::Private::open()
{
    state = State::Opening;
    awaitingPong = false;
    handshakeTimer.start(kHandshakeTimeout);
    qCDebug(lcLiveQuery) << "opening" << config.liveQueryUrl.host() << config.liveQueryUrl.port();
    socket->open(config.liveQueryUrl);
}

void LiveQueryClient::Private::onSocketConnected()
{
    // A late connected signal from an attempt that was already aborted finds another state and is
    // ignored.
    if (state != State::Opening) {
        return;
    }
    state = State::Handshaking;
    QJsonObject message{
        {"op"_L1, "connect"_L1}, {"applicationId"_L1, config.appId}, {"clientKey"_L1, config.clientKey}};
    if (const QString t = token(); !t.isEmpty()) {
        message.insert("sessionToken"_L1, t);
    }
    send(message);
}

void LiveQueryClient::Private::onMessage(const QString &text)
{
    awaitingPong = false;
    // Text that is not a JSON object yields an empty object, whose empty op falls through to the
    // ignored branch. A missing requestId reads as 0, which no entry uses because ids start at 1.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = message.value("op"_L1).toString();
    const int requestId = message.value("requestId"_L1).toInt();

    if (op == "connected"_L1) {
        if (state != State::Handshaking) {
            return;
        }
        handshakeTimer.stop();
        state = State::Ready;
        retryDelay = kFirstRetry;
        pingTimer.start(kPingInterval);
        resubscribing.clear();
        // Only subscriptions already confirmed once are tracked for reconnected(). Those still
        // waiting in subscribe() are finished by their own "subscribed".
        for (const auto &[id, entry] : entries) {
            if (reconnecting && !entry.waiter) {
                resubscribing.insert(id);
            }
            sendSubscribe(id, entry);
        }
        qCInfo(lcLiveQuery) << "connected;" << entries.size() << "subscriptions requested";
        // A slot on connected() may destroy the client; the guarded pointer stops checkReconnected
        // from touching freed state.
        QPointer<LiveQueryClient> self(q);
        Q_EMIT q->connected();
        if (self) {
            checkReconnected();
        }
    } else if (op == "subscribed"_L1) {
        const auto it = entries.find(requestId);
        if (it == entries.end()) {
            return;
        }
        qCDebug(lcLiveQuery) << "subscribed" << requestId << it->second.query.className();
        // The first "subscribed" for an id answers subscribe(). After a reconnect the waiter is
        // null, so the answer instead counts towards reconnected().
        if (const auto waiter = std::exchange(it->second.waiter, nullptr)) {
            settle(waiter, std::nullopt);
        } else {
            resubscribing.erase(requestId);
            checkReconnected();
        }
    } else if (op == "unsubscribed"_L1) {
        qCDebug(lcLiveQuery) << "unsubscribed" << requestId;
    } else if (op == "error"_L1) {
        onError(message);
    } else if (op == "create"_L1 || op == "update"_L1 || op == "enter"_L1 || op == "leave"_L1 || op == "delete"_L1) {
        onEvent(op, message);
    } else {
        qCDebug(lcLiveQuery) << "ignored a message with op" << op;
    }
}

void LiveQueryClient::Private::onEvent(const QString &op, const QJsonObject &message)
{
    const int requestId = message.value("requestId"_L1).toInt();
    const auto it = entries.find(requestId);
    // The event is dropped for an unknown id, a subscription object its owner already deleted, or
    // a message without an object.
    if (it == entries.end() || it->second.subscription.isNull() || !message.value("object"_L1).isObject()) {
        qCDebug(lcLiveQuery) << "dropped a" << op << "event for request" << requestId;
        return;
    }
    LiveQuerySubscription *subscription = it->second.subscription;
    const QString className = it->second.query.className();
    const ParseObject object = ParseObject::fromJson(className, message.value("object"_L1).toObject());
    qCDebug(lcLiveQuery) << op << className << object.objectId() << "for request" << requestId;
    if (op == "create"_L1) {
        Q_EMIT subscription->created(object);
    } else if (op == "update"_L1) {
        const QJsonValue original = message.value("original"_L1);
        // Without an "original" object, the update carries an empty ParseObject as the previous
        // version.
        Q_EMIT subscription->updated(
            object, original.isObject() ? ParseObject::fromJson(className, original.toObject()) : ParseObject());
    } else if (op == "enter"_L1) {
        Q_EMIT subscription->entered(object);
    } else if (op == "leave"_L1) {
        Q_EMIT subscription->left(object);
    } else {
        // Only "delete" reaches here, since onMessage forwards just the five event ops.
        Q_EMIT subscription->deleted(object);
    }
}

void LiveQueryClient::Private::onError(const QJsonObject &message)
{
    const int code = message.value("code"_L1).toInt();
    const QString text = message.value("error"_L1).toString();
    const QJsonValue requestIdValue = message.value("requestId"_L1);
    // Only a numeric requestId ties the error to a subscription; anything else is treated as an
    // error about the connection.
    const auto it = requestIdValue.isDouble() ? entries.find(requestIdValue.toInt()) : entries.end();

    if (it == entries.end()) {
        qCWarning(lcLiveQuery) << "the server reported error code" << code;
        QPointer<LiveQueryClient> self(q);
        Q_EMIT q->errorOccurred(text);
        // Refused before "connected" (a wrong key, say): this attempt is over.
        if (self && state != State::Ready && state != State::Idle && state != State::Waiting) {
            connectionLost(ParseError::fromCode(code, text));
        }
        return;
    }

    const int requestId = it->first;
    // The entry is moved out before it is erased, so its waiter and subscription outlive the map
    // node.
    Entry entry = std::move(it->second);
    entries.erase(it);
    resubscribing.erase(requestId);
    qCWarning(lcLiveQuery) << "subscription" << requestId << "on" << entry.query.className() << "refused, code" << code;
    if (entry.waiter) {
        delete entry.subscription.data(); // never handed out
        settle(entry.waiter, ParseError::fromCode(code, text));
        return;
    }
    // The owner keeps the object and learns that it stopped; it no longer takes part in reconnects.
    QPointer<LiveQueryClient> self(q);
    if (entry.subscription) {
        Q_EMIT entry.subscription->failed(text);
    }
    // The failed() handler may have destroyed the client.
    if (self) {
        checkReconnected();
    }
}

// Returns at once while Idle or Waiting, so a socket error followed by disconnected, or a timer
// firing after a loss, is handled only once.
void LiveQueryClient::Private::connectionLost(const ParseError &error)
{
    if (state == State::Idle || state == State::Waiting) {
        return;
    }
    const bool wasReady = state == State::Ready;
    // Set before abort(), so any signals abort() raises reach this function again and stop at the
    // check above.
    state = State::Idle; // first, so the socket's own signals below find nothing to do
    handshakeTimer.stop();
    pingTimer.stop();
    socket->abort();
    resubscribing.clear();

    // Calls still waiting in subscribe() fail now rather than wait for a reconnect. Only confirmed
    // subscriptions keep their entries and trigger a retry.
    const auto waiters = takeWaiters(error);
    if (!entries.empty()) {
        reconnecting = true;
        state = State::Waiting;
        qCInfo(lcLiveQuery) << "connection lost;" << entries.size() << "subscriptions; next attempt in"
                            << retryDelay.count() << "ms";
        retryTimer.start(retryDelay);
        // The doubled delay applies to the loss after this one; the current timer already uses the
        // old value.
        retryDelay = std::min(retryDelay * 2, kLongestRetry);
    } else {
        reconnecting = false;
        qCInfo(lcLiveQuery) << "connection lost; no subscriptions to restore";
    }

    failLater(waiters, error);
    // A loss during opening or handshaking never emitted connected(), so it emits no
    // disconnected().
    if (wasReady) {
        Q_EMIT q->disconnected();
    }
}

void LiveQueryClient::Private::failLater(const std::vector<std::shared_ptr<Waiter>> &waiters, const ParseError &error)
{
    if (waiters.empty()) {
        return;
    }
    // Only one zero-delay call is queued per batch; waiters added before it runs join that batch.
    const bool first = failing.empty();
    for (const auto &waiter : waiters) {
        failing.emplace_back(waiter, error);
    }
    if (first) {
        // The call uses q as its context, so it never runs once the client is destroyed; the
        // destructor flushes directly instead.
        QTimer::singleShot(0, q, [this] { flushFailing(); });
    }
}

void LiveQueryClient::Private::flushFailing()
{
    // The list is swapped out first, because resumed coroutines may fail again and refill it; the
    // refilled list then queues its own flush.
    const auto list = std::exchange(failing, {});
    for (const auto &[waiter, error] : list) {
        settle(waiter, error);
    }
}

// The subscription objects of waiting entries are deleted because they were never handed out. The
// waiters are returned unsettled.
std::vector<std::shared_ptr<Waiter>> LiveQueryClient::Private::takeWaiters(const ParseError &error)
{
    std::vector<std::shared_ptr<Waiter>> waiters;
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.waiter) {
            ++it;
            continue;
        }
        qCDebug(lcLiveQuery) << "subscription" << it->first << "failed before it was made, kind"
                             << static_cast<int>(error.kind);
        // Deleting is allowed here because no owner has been given the pointer yet.
        delete it->second.subscription.data();
        waiters.push_back(std::move(it->second.waiter));
        it = entries.erase(it);
    }
    return waiters;
}

// Sends the subscription's class name and its where clause under the entry's request id.
void LiveQueryClient::Private::sendSubscribe(int requestId, const Entry &entry)
{
    QJsonObject message{
        {"op"_L1, "subscribe"_L1},
        {"requestId"_L1, requestId},
        {"query"_L1, QJsonObject{{"className"_L1, entry.query.className()}, {"where"_L1, entry.query.where()}}},
    };
    // With pointer permissions the server checks the subscription's token, not the connection's.
    if (const QString t = token(); !t.isEmpty()) {
        message.insert("sessionToken"_L1, t);
    }
    send(message);
}

void LiveQueryClient::Private::send(const QJsonObject &message)
{
    // No state check here: each caller sends only when the socket is in a fitting state.
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Fires once per reconnect, when Ready with nothing left in resubscribing. A refusal or an
// unsubscribe that removes the last pending id can also complete it.
void LiveQueryClient::Private::checkReconnected()
{
    if (!reconnecting || state != State::Ready || !resubscribing.empty()) {
        return;
    }
    reconnecting = false;
    qCInfo(lcLiveQuery) << "reconnected;" << entries.size() << "subscriptions made again";
    Q_EMIT q->reconnected();
}

// Closes the socket cleanly when Ready and aborts any attempt in progress. Every entry is dropped,
// so no retry follows.
void LiveQueryClient::Private::shutDown(bool notify)
{
    const bool wasReady = state == State::Ready;
    state = State::Idle;
    reconnecting = false;
    resubscribing.clear();
    retryTimer.stop();
    handshakeTimer.stop();
    pingTimer.stop();
    retryDelay = kFirstRetry;
    if (wasReady) {
        socket->close();
    } else {
        socket->abort();
    }

    const auto waiters = takeWaiters(closedError());
    // Subscriptions already handed out are deleted later rather than at once.
    for (auto &[id, entry] : entries) {
        if (entry.subscription) {
            entry.subscription->deleteLater(); // an owner may be inside one of its signals
        }
    }
    entries.clear();

    failLater(waiters, closedError());
    if (notify) {
        if (wasReady) {
            Q_EMIT q->disconnected();
        }
    } else {
        // Here the waiting coroutines are resumed with closedError before Private is destroyed.
        flushFailing(); // the client is going away: no event loop turn for it
    }
}

LiveQueryClient::LiveQueryClient(ParseConfig config, std::function<QString()> sessionToken, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->config = std::move(config);
    d->sessionToken = std::move(sessionToken);
    // The socket is a child of the client and is deleted with it.
    d->socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Retry and handshake fire once per start; the ping timer is left repeating.
    d->retryTimer.setSingleShot(true);
    d->handshakeTimer.setSingleShot(true);

    connect(d->socket, &QWebSocket::connected, this, [this] { d->onSocketConnected(); });
    connect(d->socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { d->onMessage(text); });
    // A pong clears the flag that the next ping tick checks.
    connect(d->socket, &QWebSocket::pong, this, [this] { d->awaitingPong = false; });
    connect(d->socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError error) {
            qCInfo(lcLiveQuery) << "socket error" << error;
            d->connectionLost(ParseError::network(d->socket->errorString()));
        });
    connect(d->socket, &QWebSocket::disconnected, this, [this] {
        // A refused connection may report itself here before its error signal.
        d->connectionLost(ParseError::network(d->socket->error() == QAbstractSocket::UnknownSocketError
                ? u"The LiveQuery server closed the connection."_s
                : d->socket->errorString()));
    });
    connect(&d->handshakeTimer, &QTimer::timeout, this,
        [this] { d->connectionLost(ParseError::network(u"The LiveQuery server did not answer."_s)); });
    // Each tick either sends a ping or, when no pong or message arrived since the last tick,
    // declares the connection lost.
    connect(&d->pingTimer, &QTimer::timeout, this, [this] {
        if (d->awaitingPong) {
            d->connectionLost(ParseError::network(u"The LiveQuery server stopped answering."_s));
            return;
        }
        d->awaitingPong = true;
        d->socket->ping();
    });
    connect(&d->retryTimer, &QTimer::timeout, this, [this] {
        // A stale timeout after close() or a new attempt does nothing.
        if (d->state != Private::State::Waiting) {
            return;
        }
        // If every subscription was removed while waiting, no reconnect is attempted and the next
        // subscribe() opens a fresh socket.
        if (d->entries.empty()) {
            d->state = Private::State::Idle;
            d->reconnecting = false;
            return;
        }
        d->open();
    });
}

// shutDown(false) also deletes every confirmed subscription later and resumes each waiting
// subscribe() with closedError before returning.
LiveQueryClient::~LiveQueryClient()
{
    // Nothing the socket says from here on concerns us; waiting subscribe() calls end now.
    QObject::disconnect(d->socket, nullptr, this, nullptr);
    d->shutDown(false);
}

// Example: the first call on an idle client gets request id 1 and opens the socket. After
// "connected" it sends the subscribe, and "subscribed" with requestId 1 resumes this coroutine. On
// success the returned subscription's parent is the client.
QCoro::Task<Result<QPointer<LiveQuerySubscription>>> LiveQueryClient::subscribe(ParseQuery query)
{
    // Without a valid URL and an application id, the call fails before any entry or id is used.
    if (!d->config.liveQueryUrl.isValid() || d->config.liveQueryUrl.isEmpty() || d->config.appId.isEmpty()) {
        co_return ParseError::network(u"No LiveQuery server is configured."_s);
    }
    const int requestId = d->nextRequestId++;
    auto waiter = std::make_shared<Waiter>();
    waiter->subscription = new LiveQuerySubscription(query, requestId, this);
    d->entries.emplace(requestId, Private::Entry{waiter->subscription, std::move(query), waiter});

    // The 30 seconds count from this call and include the handshake. The weak pointer and the
    // equality check make the timer do nothing once this waiter was settled or its entry removed.
    QTimer::singleShot(kAnswerTimeout, this, [this, requestId, weak = std::weak_ptr<Waiter>(waiter)] {
        const auto it = d->entries.find(requestId);
        if (it == d->entries.end() || !it->second.waiter || it->second.waiter != weak.lock()) {
            return;
        }
        qCWarning(lcLiveQuery) << "no answer to subscription" << requestId;
        const auto pending = std::move(it->second.waiter);
        delete it->second.subscription.data();
        d->entries.erase(it);
        settle(pending, ParseError::network(u"The LiveQuery server did not answer the subscription."_s));
    });

    switch (d->state) {
    case Private::State::Idle:
        d->open(); // may fail at once, settling the waiter
        break;
    case Private::State::Ready:
        // The entry was just emplaced under requestId, so at() finds it.
        d->sendSubscribe(requestId, d->entries.at(requestId));
        break;
    default:
        break; // sent once connected
    }

    co_await WaiterAwaitable{waiter};
    // Only the waiter from here on: the client may be gone.
    if (waiter->error) {
        co_return *waiter->error;
    }
    // The subscription object may have been deleted before the coroutine resumed; that case is
    // reported as a closed connection.
    if (!waiter->subscription) {
        co_return closedError();
    }
    co_return waiter->subscription;
}

// Also accepts a subscription that is no longer in entries, such as one the server refused. In
// that case it is only deleted when the client owns it.
void LiveQueryClient::unsubscribe(LiveQuerySubscription *subscription)
{
    if (!subscription) {
        return;
    }
    const int requestId = subscription->requestId();
    const auto it = d->entries.find(requestId);
    if (it != d->entries.end() && it->second.subscription == subscription) {
        // Outside Ready, erasing the entry is enough: it will not be sent again on the next
        // connection.
        if (d->state == Private::State::Ready) {
            d->send({{"op"_L1, "unsubscribe"_L1}, {"requestId"_L1, requestId}});
        }
        d->entries.erase(it);
        d->resubscribing.erase(requestId);
    }
    // Only objects this client still parents are deleted, and later, since the caller may be
    // inside one of its signals.
    if (subscription->parent() == this) {
        subscription->deleteLater();
    }
    // Removing the last unconfirmed id may complete a reconnect in progress.
    d->checkReconnected();
}

void LiveQueryClient::close()
{
    d->shutDown(true);
}

bool LiveQueryClient::isConnected() const
{
    // Ready is set only after the server's "connected", not when the socket opens.
    return d->state == Private::State::Ready;
}

} // namespace korvalen::parse
