// ParseService: repositories and each user's registrations of them.

#include "core/services/parse_service.h"

#include "core/utils/logging.h"

#include <QSet>
#include <QUrl>

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

QString ParseService::sanitizeUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (parsed.isValid() && (scheme == u"https" || scheme == u"http") && !parsed.host().isEmpty()) {
        QString path = parsed.path();
        if (path.endsWith(u".git"))
            path.chop(4);
        if (path.endsWith(u'/'))
            path.chop(1);
        QUrl clean;
        clean.setScheme(u"https"_s);
        clean.setHost(parsed.host());
        clean.setPath(path);
        return clean.toString();
    }
    return url.endsWith(u".git") ? url.chopped(4) : url;
}

QCoro::Task<std::optional<ParseRepository>> ParseService::findRepositoryByUrl(QString url)
{
    parse::ParseQuery query(ParseRepository::className);
    query.equalTo(u"url"_s, url);
    auto found = co_await m_client->first(query);
    if (!found.ok())
        co_return std::nullopt;
    co_return ParseRepository(found.value());
}

QCoro::Task<std::optional<ParseRepository>> ParseService::createRepository(QString url)
{
    ParseRepository repository;
    repository.setUrl(url);
    if (!co_await saved(repository.object(), "createRepository"))
        co_return std::nullopt;
    co_return repository;
}

QCoro::Task<std::optional<ParseUserRepository>> ParseService::addRepository(QString accountName, QString displayName,
                                                                           QString url, QString localPath)
{
    const QString clean = sanitizeUrl(url);
    auto repository = co_await findRepositoryByUrl(clean);
    if (!repository)
        repository = co_await createRepository(clean);
    if (!repository)
        co_return std::nullopt;
    co_return co_await createUserRepository(accountName, displayName, localPath, *repository);
}

QCoro::Task<std::optional<ParseUserRepository>> ParseService::createUserRepository(QString accountName,
                                                                                  QString displayName,
                                                                                  QString localPath,
                                                                                  ParseRepository repository)
{
    if (m_currentUser.isNull())
        co_return std::nullopt;
    ParseUserRepository registration;
    registration.setRepository(repository.object());
    registration.setUser(m_currentUser);
    registration.setDisplayName(displayName);
    registration.setAccountName(accountName);
    registration.setLocalPathWindows(localPath);
    if (!co_await saved(registration.object(), "createUserRepository"))
        co_return std::nullopt;
    co_return registration;
}

QCoro::Task<QList<ParseUserRepository>> ParseService::getRecentUserRepositories()
{
    QList<ParseUserRepository> recent;
    if (m_currentUser.isNull()) {
        qCWarning(lcParse) << "getRecentUserRepositories: currentUser is null";
        co_return recent;
    }
    parse::ParseQuery query(ParseUserRepository::className);
    query.equalTo(u"user"_s, m_currentUser).exists(u"lastOpenedAt"_s).descending(u"lastOpenedAt"_s).limit(10);
    query.include(u"repository"_s);
    auto found = co_await m_client->find(query);
    qCInfo(lcParse).nospace() << "getRecentUserRepositories: success=" << found.ok()
                              << ", results=" << (found.ok() ? found.value().size() : 0);
    if (!found.ok()) {
        qCCritical(lcParse) << "getRecentUserRepositories failed:" << found.error().message;
        co_return recent;
    }
    for (const parse::ParseObject &object : found.value())
        recent.append(ParseUserRepository(object));
    co_return recent;
}

QCoro::Task<bool> ParseService::updateLastOpenedAt(ParseUserRepository registration)
{
    registration.setLastOpenedAt(QDateTime::currentDateTimeUtc());
    auto result = co_await m_client->save(registration.object());
    if (result.ok())
        qCInfo(lcParse) << "updateLastOpenedAt succeeded for" << registration.objectId();
    else
        qCCritical(lcParse) << "updateLastOpenedAt failed:" << result.error().message;
    co_return result.ok();
}

QCoro::Task<bool> ParseService::clearLastOpenedAt(ParseUserRepository registration)
{
    // Null, which the recent list's "exists" treats as absent.
    registration.setLastOpenedAt(std::nullopt);
    co_return co_await saved(registration.object(), "clearLastOpenedAt");
}

QCoro::Task<bool> ParseService::closeUserRepository(ParseUserRepository registration)
{
    co_return co_await clearLastOpenedAt(registration);
}

QCoro::Task<bool> ParseService::deleteUserRepository(parse::ParseObject object)
{
    auto result = co_await m_client->remove(object);
    if (!result.ok())
        qCWarning(lcParse) << "delete of" << object.className() << object.objectId() << "failed:" << result.error().message;
    co_return result.ok();
}

QCoro::Task<std::optional<ParseUserRepository>> ParseService::getUserRepositoryById(QString objectId)
{
    parse::ParseQuery query(ParseUserRepository::className);
    query.equalTo(u"objectId"_s, objectId).include(u"repository"_s);
    auto found = co_await m_client->first(query);
    if (!found.ok())
        co_return std::nullopt;
    co_return ParseUserRepository(found.value());
}

QCoro::Task<QList<ParseUserRepository>> ParseService::getRepositoryUsers(ParseRepository repository)
{
    QList<ParseUserRepository> users;
    if (m_currentUser.isNull())
        co_return users;
    parse::ParseQuery query(ParseUserRepository::className);
    query.equalTo(u"repository"_s, repository.object()).notEqualTo(u"user"_s, m_currentUser).include(u"user"_s);
    auto found = co_await m_client->find(query);
    if (!found.ok())
        co_return users;
    // Each other user once, with their first registration.
    QSet<QString> seen;
    for (const parse::ParseObject &object : found.value()) {
        const ParseUserRepository registration(object);
        const parse::ParseObject user = registration.user();
        if (user.isNull() || seen.contains(user.objectId()))
            continue;
        seen.insert(user.objectId());
        users.append(registration);
    }
    co_return users;
}

} // namespace korvalen
