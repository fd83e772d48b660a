#pragma once

// Records what LiveQuery subscriptions receive, for the tests against the real backend.

#include "backend_support.h"

#include "core/parse/live_query_client.h"

#include <algorithm>

namespace korvalen::parse::test {

constexpr int kEventTimeoutMs = 30000;

struct LiveEvent
{
    QString op;
    ParseObject object;
    ParseObject original; // update only, when the server sends it

    // "update h2 from h1": the op and one field, before and after.
    [[nodiscard]] QString summary(const QString &field) const
    {
        QString text = op + u' ' + object.value(field).toString();
        if (!original.isNull()) {
            text += " from "_L1 + original.value(field).toString();
        }
        return text;
    }
};

// Every event of `subscription`, in the order it arrived. The list is shared with the connections,
// so the log may end before the subscription.
class EventLog
{
public:
    explicit EventLog(LiveQuerySubscription *subscription)
    {
        const auto add = [events = m_events](const QString &op) {
            return [events, op](const ParseObject &object) { events->append({op, object, {}}); };
        };
        QObject::connect(subscription, &LiveQuerySubscription::created, subscription, add(u"create"_s));
        QObject::connect(subscription, &LiveQuerySubscription::entered, subscription, add(u"enter"_s));
        QObject::connect(subscription, &LiveQuerySubscription::left, subscription, add(u"leave"_s));
        QObject::connect(subscription, &LiveQuerySubscription::deleted, subscription, add(u"delete"_s));
        QObject::connect(subscription, &LiveQuerySubscription::updated, subscription,
            [events = m_events](const ParseObject &object, const ParseObject &original) {
                events->append({u"update"_s, object, original});
            });
    }

    [[nodiscard]] qsizetype size() const { return m_events->size(); }
    [[nodiscard]] bool isEmpty() const { return m_events->isEmpty(); }
    [[nodiscard]] const LiveEvent &at(qsizetype i) const { return m_events->at(i); }

    [[nodiscard]] QStringList summaries(const QString &field) const
    {
        QStringList list;
        for (const LiveEvent &event : *m_events) {
            list.append(event.summary(field));
        }
        return list;
    }

    [[nodiscard]] bool contains(const QString &objectId) const
    {
        return std::any_of(m_events->begin(), m_events->end(),
            [&](const LiveEvent &event) { return event.object.objectId() == objectId; });
    }

private:
    std::shared_ptr<QList<LiveEvent>> m_events = std::make_shared<QList<LiveEvent>>();
};

// A review created by `account`'s client; its parts are what the live tests watch.
inline QCoro::Task<Result<ParseObject>> createReview(ParseClient *client, QString title)
{
    ParseObject review(u"Review"_s);
    review.setPointer(u"user"_s, client->currentUser());
    review.set(u"title"_s, title);
    const Status saved = co_await client->save(review);
    if (!saved) {
        co_return saved.error();
    }
    co_return review;
}

inline QCoro::Task<Result<ParseObject>> createCommit(ParseClient *client, ParseObject review, QString hash)
{
    ParseObject commit(u"ReviewCommit"_s);
    commit.setPointer(u"review"_s, review);
    commit.set(u"hash"_s, hash);
    const Status saved = co_await client->save(commit);
    if (!saved) {
        co_return saved.error();
    }
    co_return commit;
}

inline std::unique_ptr<LiveQueryClient> liveClientOf(const ParseConfig &config, ParseClient *client)
{
    return std::make_unique<LiveQueryClient>(config, [client] { return client->sessionToken(); });
}

} // namespace korvalen::parse::test
