#include "core/services/single_instance.h"

#include "core/services/auth/auth_logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// Messages are short addresses; anything longer than this is not ours.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;

} // namespace

QString SingleInstance::defaultServerName()
{
    // Windows pipe names are machine-wide and Unix sockets live in the shared temporary folder:
    // the user's name and home keep users apart; hashed, so neither shows in the name.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("USERNAME");
    }
    const QByteArray owner = (user + u'|' + QDir::homePath()).toUtf8();
    return u"korvalen-"_s
        + QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen()
{
    if (m_server && m_server->isListening()) {
        return true;
    }
    {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(1000)) {
            return false;
        }
    }
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Nobody answered, so what is in the way is left over from a program that crashed.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            qCWarning(lcAuth) << "Cannot listen for a second start of the program:" << m_server->errorString();
            return true;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // `atEnd`: the sender has gone, so a last line without its newline is complete too.
        const auto readMessages = [this, socket](bool atEnd) {
            while (socket->canReadLine() || (atEnd && socket->bytesAvailable() > 0)) {
                const QByteArray line = socket->readLine(kMaxMessageBytes).trimmed();
                if (!line.isEmpty()) {
                    Q_EMIT messageReceived(QString::fromUtf8(line));
                }
            }
            if (socket->bytesAvailable() > kMaxMessageBytes) {
                qCWarning(lcAuth) << "A message from a second start was too long and was dropped";
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, [readMessages] { readMessages(false); });
        connect(socket, &QLocalSocket::disconnected, this, [socket, readMessages] {
            readMessages(true);
            socket->deleteLater();
        });
    }
}

bool SingleInstance::sendToRunning(
    const QString &serverName, const QStringList &messages, std::chrono::milliseconds timeLimit)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const int limit = static_cast<int>(timeLimit.count());
    if (!socket.waitForConnected(limit)) {
        return false;
    }
    for (const QString &message : messages) {
        socket.write(message.toUtf8() + '\n');
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(limit)) {
            return false;
        }
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace korvalen
