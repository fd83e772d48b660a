#include "tests/fakes/fake_http_server.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

namespace korvalen::testing {

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value.isNull() ? QByteArray("") : value;
        }
    }
    return {};
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    return {status, body, {{"Content-Type", "application/json"}}};
}

FakeResponse FakeResponse::jsonFile(const QString &path, int status)
{
    return json(testData(path), status);
}

FakeResponse FakeResponse::text(const QByteArray &body, int status)
{
    return {status, body, {{"Content-Type", "text/plain; charset=utf-8"}}};
}

FakeResponse &FakeResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

FakeHttpServer::FakeHttpServer(quint16 port)
{
    m_port = listen(QHostAddress::LocalHost, port);
    Q_ASSERT(port != 0 || m_port != 0);
}

QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void FakeHttpServer::on(const QByteArray &method, const QByteArray &path, FakeResponse response)
{
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeHttpServer::on(const QByteArray &method, const QByteArray &path, Handler handler)
{
    m_routes.insert(method + ' ' + path, std::move(handler));
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: recorded.method = "GET"; break;
    case QHttpServerRequest::Method::Post: recorded.method = "POST"; break;
    case QHttpServerRequest::Method::Put: recorded.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: recorded.method = "DELETE"; break;
    case QHttpServerRequest::Method::Patch: recorded.method = "PATCH"; break;
    default: recorded.method = "OTHER"; break;
    }
    const QUrl url = request.url();
    recorded.path = url.path(QUrl::FullyEncoded).toLatin1();
    recorded.query = url.query(QUrl::FullyEncoded).toLatin1();
    recorded.headers = request.headers();
    recorded.body = request.body();
    m_requests.append(recorded);

    const auto route = m_routes.constFind(recorded.method + ' ' + recorded.path);
    FakeResponse response;
    if (route != m_routes.constEnd()) {
        response = (*route)(recorded);
    } else if (m_fallback) {
        response = m_fallback(recorded);
    } else {
        response = FakeResponse::json(R"({"message":"Not Found"})", 404);
    }

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    for (const auto &[name, value] : std::as_const(response.headers)) {
        responder.writeHeader(name, value);
    }
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    return true;
}

void FakeHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

QByteArray testData(const QString &relativePath)
{
    QFile file(QStringLiteral(KORVALEN_TEST_DATA_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("test data missing: %s", qPrintable(relativePath));
    }
    return file.readAll();
}

} // namespace korvalen::testing
