/*
 * Typed views over two backend record classes: a repository shared by everyone, and one user's
 * registration of it. Each class wraps a parse::ParseObject held in the ParseRecord base as
 * m_object. Getters read fields through the base helpers, and setters write straight to m_object.
 * The default constructor starts a new object of the class named by className, and the explicit
 * constructor wraps an object already fetched. ParseUserRepository ties a user to a
 * ParseRepository through the "user" and "repository" pointer fields.
 */
#pragma once

#include "core/models/parse_record.h"

namespace korvalen {

// One remote repository, shared by every user.
class ParseRepository : public ParseRecord
{
public:
    // The backend class name that the default constructor gives to every new record of this type.
    static inline const QString className = QStringLiteral("Repository");
    ParseRepository() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseRepository(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    // Reads and writes the same "url" key, so a value set here comes back unchanged from url().
    [[nodiscard]] QString url() const { return string(QStringLiteral("url")); }
    void setUrl(const QString &url) { m_object.set(QStringLiteral("url"), url); }
};

// One user's registration of a repository, with that user's local settings.
class ParseUserRepository : public ParseRecord
{
public:
    static inline const QString className = QStringLiteral("UserRepository");
    ParseUserRepository() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseUserRepository(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    [[nodiscard]] parse::ParseObject user() const { return pointer(QStringLiteral("user")); }
    [[nodiscard]] parse::ParseObject repository() const { return pointer(QStringLiteral("repository")); }
    [[nodiscard]] QString displayName() const { return string(QStringLiteral("displayName")); }
    [[nodiscard]] QString accountName() const { return string(QStringLiteral("accountName")); }
    [[nodiscard]] QString localPathWindows() const { return string(QStringLiteral("localPathWindows")); }
    // The local working copy on this desktop; "" when none.
    [[nodiscard]] QString platformLocalPath() const { return localPathWindows(); }
    // std::nullopt when the record holds no date under "lastOpenedAt".
    [[nodiscard]] std::optional<QDateTime> lastOpenedAt() const { return date(QStringLiteral("lastOpenedAt")); }

    void setUser(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("user"), user); }
    void setRepository(const parse::ParseObject &repository)
    {
        m_object.setPointer(QStringLiteral("repository"), repository);
    }
    void setDisplayName(const QString &name) { m_object.set(QStringLiteral("displayName"), name); }
    void setAccountName(const QString &name) { m_object.set(QStringLiteral("accountName"), name); }
    void setLocalPathWindows(const QString &path) { m_object.set(QStringLiteral("localPathWindows"), path); }
    // An empty optional writes an explicit null, so a date stored earlier is cleared rather than
    // kept.
    void setLastOpenedAt(const std::optional<QDateTime> &when)
    {
        if (when)
            m_object.setDate(QStringLiteral("lastOpenedAt"), *when);
        else
            m_object.setNull(QStringLiteral("lastOpenedAt"));
    }
};

} // namespace korvalen
