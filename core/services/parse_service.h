#pragma once

#include "core/parse/parse_client.h"
#include "core/parse/parse_config.h"
#include "core/parse/result.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace korvalen {

class SecureStorageService;
class ParseRecord;

// The one client of our backend, and the session: who is signed in. Backend failures never
// throw: operations answer false, none or an empty list (sign-up answers its error).
class ParseService : public QObject
{
    Q_OBJECT

public:
    using RecordFactory = std::function<std::unique_ptr<ParseRecord>(const parse::ParseObject &)>;

    // `client` is the backend client to drive (owned elsewhere, usually by the registry).
    ParseService(SecureStorageService *storage, parse::ParseClient *client, parse::ParseConfig config,
                 QObject *parent = nullptr);
    ~ParseService() override;

    // Configures the backend client and registers the record classes; repeating it changes nothing.
    QCoro::Task<> initialize();
    void registerParseSubClasses();
    [[nodiscard]] const std::map<QString, RecordFactory> &registeredClasses() const { return m_factories; }
    [[nodiscard]] QStringList registeredClassNames() const { return m_classOrder; }

    [[nodiscard]] parse::ParseObject currentUser() const { return m_currentUser; }
    [[nodiscard]] parse::ParseClient *client() const { return m_client; }

    QCoro::Task<bool> userLoggedIn(); // the persisted user, no request
    QCoro::Task<bool> login(QString email, QString password);
    // The backend's message, or "Failed to create account.", on failure. Never signs in.
    QCoro::Task<parse::Status> signUp(QString email, QString password, QString displayName);
    QCoro::Task<> resetPassword(QString email);
    QCoro::Task<> logout();
    void syncStorageUserId();

Q_SIGNALS:
    // After every change of the current user, and when userLoggedIn confirms there is none.
    void currentUserChanged();

private:
    void setCurrentUser(const parse::ParseObject &user);

    SecureStorageService *m_storage;
    parse::ParseClient *m_client;
    parse::ParseConfig m_config;
    parse::ParseObject m_currentUser;
    std::map<QString, RecordFactory> m_factories;
    QStringList m_classOrder;
};

} // namespace korvalen
