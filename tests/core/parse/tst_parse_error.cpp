#include "core/parse/parse_error.h"

#include <QTest>

using korvalen::parse::ParseError;
using Kind = ParseError::Kind;
using namespace Qt::StringLiterals;

class tst_ParseError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromHttp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<Kind>("kind");

        // What our server answers, and what a proxy in front of it may.
        QTest::newRow("object not found") << 404 << 101 << Kind::NotFound;
        QTest::newRow("wrong password") << 404 << 101 << Kind::NotFound;
        QTest::newRow("invalid session, 400") << 400 << 209 << Kind::Unauthorised;
        QTest::newRow("invalid session, 401") << 401 << 209 << Kind::Unauthorised;
        QTest::newRow("operation forbidden") << 400 << 119 << Kind::Forbidden;
        QTest::newRow("plain 401") << 401 << 0 << Kind::Unauthorised;
        QTest::newRow("plain 403") << 403 << 0 << Kind::Forbidden;
        QTest::newRow("plain 404") << 404 << 0 << Kind::NotFound;
        QTest::newRow("rate limited") << 429 << 100 << Kind::RateLimited;
        QTest::newRow("validation error") << 400 << 142 << Kind::Refused;
        QTest::newRow("cloud function error") << 400 << 141 << Kind::Refused;
        QTest::newRow("too large") << 413 << 141 << Kind::Refused;
        QTest::newRow("internal error") << 500 << 1 << Kind::Server;
        QTest::newRow("bad gateway, any code") << 502 << 101 << Kind::Server;
        QTest::newRow("gateway time-out") << 504 << 0 << Kind::Server;
    }

    void fromHttp()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(Kind, kind);

        const ParseError error = ParseError::fromHttp(status, code, u"Said the server."_s);
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.httpStatus, status);
        QCOMPARE(error.code, code);
        QCOMPARE(error.message, u"Said the server."_s);
    }

    void fromCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Kind>("kind");

        QTest::newRow("invalid session") << 209 << Kind::Unauthorised;
        QTest::newRow("forbidden") << 119 << Kind::Forbidden;
        QTest::newRow("not found") << 101 << Kind::NotFound;
        QTest::newRow("bad key") << 4 << Kind::Refused;
    }

    void fromCode()
    {
        QFETCH(int, code);
        QFETCH(Kind, kind);

        const ParseError error = ParseError::fromCode(code, u"No."_s);
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.httpStatus, 0);
        QCOMPARE(error.code, code);
    }

    void withoutAnswer()
    {
        QCOMPARE(ParseError::network(u"Connection refused"_s).kind, Kind::Network);
        QCOMPARE(ParseError::network(u"Connection refused"_s).httpStatus, 0);
        QCOMPARE(ParseError::badAnswer(u"Not JSON"_s).kind, Kind::BadAnswer);
    }
};

QTEST_GUILESS_MAIN(tst_ParseError)
#include "tst_parse_error.moc"
