#pragma once

#include "core/parse/parse_config.h"
#include "core/parse/parse_object.h"
#include "core/parse/parse_query.h"
#include "core/parse/result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvalen::parse {

// One live query. Events carry the whole object as the server sent it.
class LiveQuerySubscription : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] const ParseQuery &query() const { return m_query; }
    [[nodiscard]] int requestId() const { return m_requestId; }

Q_SIGNALS:
    void created(const korvalen::parse::ParseObject &object);
    void updated(const korvalen::parse::ParseObject &object, const korvalen::parse::ParseObject &original);
    void entered(const korvalen::parse::ParseObject &object);
    void left(const korvalen::parse::ParseObject &object);
    void deleted(const korvalen::parse::ParseObject &object);
    void failed(const QString &message); // the server refused this subscription

private:
    friend class LiveQueryClient;
    LiveQuerySubscription(ParseQuery query, int requestId, QObject *parent);
    ParseQuery m_query;
    int m_requestId;
};

// One WebSocket connection to the LiveQuery server for any number of subscriptions. A dropped
// connection is re-opened with backoff and every subscription is made again; `reconnected` then
// tells owners to reload what they may have missed while it was down.
class LiveQueryClient : public QObject
{
    Q_OBJECT

public:
    // The session token is read at every (re)connect and put in every subscribe message: with
    // pointer permissions the server checks only the subscribe's token.
    LiveQueryClient(ParseConfig config, std::function<QString()> sessionToken, QObject *parent = nullptr);
    ~LiveQueryClient() override;

    // Connects when needed; answers once the server confirmed the subscription. The
    // subscription is a child of the client and lives until unsubscribe() or the client's end.
    QCoro::Task<Result<QPointer<LiveQuerySubscription>>> subscribe(ParseQuery query);
    void unsubscribe(LiveQuerySubscription *subscription);
    void close(); // ends the connection and every subscription; no reconnect

    [[nodiscard]] bool isConnected() const;

Q_SIGNALS:
    void connected();
    void reconnected(); // after a drop, once every subscription was made again
    void disconnected();
    void errorOccurred(const QString &message);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvalen::parse
