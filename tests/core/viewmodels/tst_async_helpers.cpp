#include "core/viewmodels/async_helpers.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using korvalen::awaitWithin;

namespace {

class Trigger : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void fired();
};

QCoro::Task<std::optional<QString>> answerAfter(Trigger *trigger, std::optional<QString> answer)
{
    if (trigger) {
        co_await qCoro(trigger, &Trigger::fired);
    }
    co_return answer;
}

QCoro::Task<> failAfter(Trigger *trigger)
{
    co_await qCoro(trigger, &Trigger::fired);
    throw std::runtime_error("no store");
}

} // namespace

class TestAsyncHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersInTime_data();
    void answersInTime();
    void silentTaskTimesOutAndRunsOn();
    void exceptionInTimeIsRethrown();
};

void TestAsyncHelpers::answersInTime_data()
{
    QTest::addColumn<bool>("suspends");
    QTest::addColumn<std::optional<QString>>("answer");

    QTest::newRow("at once, a value") << false << std::optional(u"v"_s);
    // A task's own "none" must not read as "no answer in time".
    QTest::newRow("at once, none") << false << std::optional<QString>();
    QTest::newRow("later, a value") << true << std::optional(u"v"_s);
    QTest::newRow("later, none") << true << std::optional<QString>();
}

void TestAsyncHelpers::answersInTime()
{
    QFETCH(bool, suspends);
    QFETCH(std::optional<QString>, answer);

    Trigger trigger;
    if (suspends) {
        QTimer::singleShot(0, &trigger, &Trigger::fired);
    }
    const auto result = QCoro::waitFor(awaitWithin(answerAfter(suspends ? &trigger : nullptr, answer), 30s));
    QVERIFY(result.has_value());
    QCOMPARE(*result, answer);
}

void TestAsyncHelpers::silentTaskTimesOutAndRunsOn()
{
    Trigger trigger;
    bool finished = false;
    auto task = [](Trigger *trigger, bool *finished) -> QCoro::Task<> {
        co_await qCoro(trigger, &Trigger::fired);
        *finished = true;
    };
    QCOMPARE(QCoro::waitFor(awaitWithin(task(&trigger, &finished), 50ms)), false);
    QVERIFY(!finished);
    // Past the limit the task is not cancelled: it ends when its own work does.
    Q_EMIT trigger.fired();
    QTRY_VERIFY(finished);
}

void TestAsyncHelpers::exceptionInTimeIsRethrown()
{
    Trigger trigger;
    QTimer::singleShot(0, &trigger, &Trigger::fired);
    // QCoro 0.8's waitFor never returns from a task that threw, so the exception is caught inside.
    auto caught = [](QCoro::Task<bool> task) -> QCoro::Task<QString> {
        try {
            co_await std::move(task);
        } catch (const std::runtime_error &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    };
    QCOMPARE(QCoro::waitFor(caught(awaitWithin(failAfter(&trigger), 30s))), u"no store"_s);
}

QTEST_GUILESS_MAIN(TestAsyncHelpers)
#include "tst_async_helpers.moc"
