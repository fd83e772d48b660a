#include "core/services/single_instance.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsOver();
    void nameIsPerUser();
};

void TestSingleInstance::secondStartHandsOver()
{
    const QString name = u"korvalen-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance running(name);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    SingleInstance second(name);
    QVERIFY(!second.listen());
    const QStringList sent{u"korvalen://callback?code=c%C3%A9&state=s"_s, u"second"_s};
    QVERIFY(SingleInstance::sendToRunning(name, sent));

    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(0).at(0).toString(), sent.at(0));
    QCOMPARE(received.at(1).at(0).toString(), sent.at(1));
}

void TestSingleInstance::nameIsPerUser()
{
    const QString name = SingleInstance::defaultServerName();
    QVERIFY(name.startsWith(u"korvalen-"_s));
    QCOMPARE(SingleInstance::defaultServerName(), name);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
