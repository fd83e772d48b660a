#include "core/services/parse_service.h"

#include "core/models/agent_records.h"
#include "core/models/notification_record.h"
#include "core/models/repository_records.h"
#include "core/models/review_records.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/logging.h"

#include <QJsonObject>

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

namespace {

template<typename Record>
ParseService::RecordFactory factoryOf()
{
    return [](const parse::ParseObject &object) -> std::unique_ptr<ParseRecord> {
        return std::make_unique<Record>(object.isNull() ? parse::ParseObject(Record::className) : object);
    };
}

} // namespace

ParseService::ParseService(SecureStorageService *storage, parse::ParseClient *client, parse::ParseConfig config,
                           QObject *parent)
    : QObject(parent), m_storage(storage), m_client(client), m_config(std::move(config))
{
}

ParseService::~ParseService() = default;

QCoro::Task<> ParseService::initialize()
{
    // Called by the entry sequence and again by the start-up logic: the second call is a no-op.
    if (!m_client->isConfigured() || m_client->config() != m_config)
        m_client->configure(m_config);
    registerParseSubClasses();
    co_return;
}

void ParseService::registerParseSubClasses()
{
    m_factories.clear();
    m_classOrder.clear();
    const auto add = [this](const QString &className, RecordFactory factory) {
        m_factories.emplace(className, std::move(factory));
        m_classOrder.append(className);
    };
    add(ParseUserRepository::className, factoryOf<ParseUserRepository>());
    add(ParseRepository::className, factoryOf<ParseRepository>());
    add(ParseReview::className, factoryOf<ParseReview>());
    add(ParseReviewUser::className, factoryOf<ParseReviewUser>());
    add(ParseReviewAgent::className, factoryOf<ParseReviewAgent>());
    add(ParseReviewCommit::className, factoryOf<ParseReviewCommit>());
    add(ParseAgent::className, factoryOf<ParseAgent>());
    add(ParseReviewAnnotation::className, factoryOf<ParseReviewAnnotation>());
    add(ParseTokenUsage::className, factoryOf<ParseTokenUsage>());
    add(KorvalenNotification::className, factoryOf<KorvalenNotification>());
}

QCoro::Task<bool> ParseService::userLoggedIn()
{
    const parse::ParseObject user = co_await m_client->restoreSession();
    setCurrentUser(user);
    co_return !m_currentUser.isNull();
}

QCoro::Task<bool> ParseService::login(QString email, QString password)
{
    // The backend stores addresses trimmed and in lower case and matches user names exactly.
    const QString username = email.trimmed().toLower();
    auto result = co_await m_client->logIn(username, password);
    if (result.ok()) {
        qCInfo(lcParse) << "login succeeded for" << result.value().objectId();
        setCurrentUser(result.value());
    } else {
        qCInfo(lcParse) << "login failed:" << result.error().message;
    }
    co_return !m_currentUser.isNull();
}

QCoro::Task<parse::Status> ParseService::signUp(QString email, QString password, QString displayName)
{
    const QJsonObject params{{u"email"_s, email}, {u"password"_s, password}, {u"displayName"_s, displayName}};
    auto result = co_await m_client->callFunction(u"signUp"_s, params);
    if (result.ok())
        co_return parse::Done{};
    parse::ParseError error = result.error();
    qCInfo(lcParse) << "signUp refused:" << error.httpStatus << error.code;
    if (error.message.trimmed().isEmpty() || error.kind == parse::ParseError::Kind::Network
        || error.kind == parse::ParseError::Kind::BadAnswer)
        error.message = u"Failed to create account."_s;
    co_return error;
}

QCoro::Task<> ParseService::resetPassword(QString email)
{
    // The answer is not examined: the screen says the mail was sent once the request completed.
    co_await m_client->requestPasswordReset(email.trimmed().toLower());
}

QCoro::Task<> ParseService::logout()
{
    if (m_currentUser.isNull())
        co_return;
    const auto result = co_await m_client->logOut();
    if (!result.ok())
        qCWarning(lcParse) << "logout request failed:" << result.error().message;
    setCurrentUser({});
}

void ParseService::syncStorageUserId()
{
    if (m_currentUser.isNull())
        m_storage->setUserId(std::nullopt);
    else
        m_storage->setUserId(m_currentUser.objectId());
}

void ParseService::setCurrentUser(const parse::ParseObject &user)
{
    m_currentUser = user;
    syncStorageUserId();
    Q_EMIT currentUserChanged();
}

} // namespace korvalen
