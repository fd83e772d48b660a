#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;

namespace korvalen {

// One running program per user. The first start listens on a local socket; a later start (for
// example one the OS makes to hand over a "korvalen://callback?…" address) sends its arguments
// there and exits, and the running one hears them as messages.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Scoped to the OS user, so two users of one machine each have their own program.
    static QString defaultServerName();

    explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running one; false when another one answers.
    bool listen();

    [[nodiscard]] QString serverName() const { return m_serverName; }

    // Sends each message to the running program, one a line; true when all were written in time.
    static bool sendToRunning(const QString &serverName, const QStringList &messages,
        std::chrono::milliseconds timeLimit = std::chrono::seconds(3));

Q_SIGNALS:
    void messageReceived(const QString &message);

private:
    void acceptConnections();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace korvalen
