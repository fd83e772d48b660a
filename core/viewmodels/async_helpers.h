#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvalen {

namespace detail {

class OutcomeSignal : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void arrived();
};

template<typename T>
struct Outcome
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    Value value{};
    std::exception_ptr error;
    bool done = false;
    QPointer<OutcomeSignal> signal;
};

// Holds the task in its own frame, so it may outlive whoever stopped waiting for it.
template<typename T>
QCoro::Task<> deliver(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            // emplace: assigning a std::optional to a nested one would empty the outer one.
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->signal) {
        Q_EMIT outcome->signal->arrived();
    }
}

} // namespace detail

// Awaits `task` for at most `limit`. Past the limit the answer is none (false for a task without
// a value) and the task runs on unobserved; an exception it raises in time is rethrown here.
template<typename T>
QCoro::Task<typename detail::Outcome<T>::Value> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    detail::OutcomeSignal signal;
    auto outcome = std::make_shared<detail::Outcome<T>>();
    outcome->signal = &signal;
    // Listen before the task can finish: it runs eagerly up to its first suspension. The
    // listener is awaited even when the task is already done, as QCoro delivers the signal
    // queued and a listener left suspended would never be freed.
    auto arrived = qCoro(&signal, &detail::OutcomeSignal::arrived, limit);
    detail::deliver(std::move(task), outcome);
    co_await std::move(arrived);
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(outcome->value);
}

// Waits at least `duration`: a coarse timer may fire up to 5% early, a precise one does not.
inline QCoro::Task<> sleepAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace korvalen
