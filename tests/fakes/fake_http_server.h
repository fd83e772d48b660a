#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace korvalen::testing {

// One request as it arrived, with its path and query exactly as they were sent on the wire.
struct RecordedRequest
{
    QByteArray method;
    QByteArray path;  // percent-encoding kept
    QByteArray query; // "" when there is none; order and encoding kept
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive), or a null array.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const { return !header(name).isNull(); }
};

struct FakeResponse
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse jsonFile(const QString &path, int status = 200); // a file under tests/data
    static FakeResponse text(const QByteArray &body, int status = 200);
    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

// An HTTP server on a free loopback port that answers from a table and records every request.
// Unknown requests get 404 with a JSON message, as the platforms answer them.
class FakeHttpServer : public QAbstractHttpServer
{
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    // On `port` when given (another process was told it); port() is 0 when that port is taken.
    explicit FakeHttpServer(quint16 port = 0);

    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    [[nodiscard]] QUrl url(const QString &path = {}) const;

    // Answers `method` on `path` (encoded, without the query) with `response`, or with what
    // `handler` makes of the request. A later registration for the same route replaces it.
    void on(const QByteArray &method, const QByteArray &path, FakeResponse response);
    void on(const QByteArray &method, const QByteArray &path, Handler handler);
    // Answers everything not in the table.
    void otherwise(Handler handler) { m_fallback = std::move(handler); }

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    [[nodiscard]] const RecordedRequest &lastRequest() const { return m_requests.constLast(); }
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    QHash<QByteArray, Handler> m_routes; // "METHOD path"
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
};

// The text of a file under tests/data, e.g. "github/repos.json".
QByteArray testData(const QString &relativePath);

} // namespace korvalen::testing
