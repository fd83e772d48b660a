/*
 * Reads a repository from a platform listing, or from a stored address plus display name, into one
 * Repository. owner and projectName split fullName at a slash. GitLab uses the last slash, since
 * its namespaces can nest; the other platforms use the first. The listing readers also type-check
 * fields they do not keep, so a bad description or count still throws ModelReadError.
 */
#include "core/models/repository.h"

#include "core/models/json_reader.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// GitLab "group/sub/app" splits at the last slash into "group/sub" and "app". Bitbucket "team/app"
// splits at the first.
qsizetype ownerSeparator(const Repository &repository)
{
    return repository.platform == Platform::gitlab ? repository.fullName.lastIndexOf(u'/')
                                                   : repository.fullName.indexOf(u'/');
}

// A substring test in this order, so a host containing both "github" and "gitlab" counts as
// GitHub. A host matching none also falls back to GitHub.
Platform platformOfHost(const QString &host)
{
    if (host.contains("github"_L1))
        return Platform::github;
    if (host.contains("bitbucket"_L1))
        return Platform::bitbucket;
    if (host.contains("gitlab"_L1))
        return Platform::gitlab;
    return Platform::github;
}

// GitLab keeps the whole namespace up to its "-" separator; GitHub and Bitbucket addresses are owner/name and may go on
// (".../tree/main"), so only the first two segments count there.
QString fullNameOfPath(Platform platform, const QString &path)
{
    // For GitHub, "/owner/app/tree/main" gives "owner/app". For GitLab,
    // "/group/sub/app/-/tree/main" gives "group/sub/app". "/owner/app.git" gives "owner/app", and
    // one segment gives "".
    QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return {};
    if (platform != Platform::gitlab)
        segments = segments.first(2);
    else if (const qsizetype pages = segments.indexOf(u"-"_s); pages >= 0)
        segments = segments.first(pages); // ".../project/-/tree/main": GitLab's pages follow "-"
    // GitLab's cut at "-" can leave too little: "/group/-/x" keeps only "group", so the result is
    // "".
    if (segments.size() < 2)
        return {};
    QString &last = segments.last();
    if (last.endsWith(".git"_L1))
        last.chop(4);
    return segments.join(u'/');
}

// The counts and texts a listing carries but nothing keeps; still checked for their JSON types.
void checkUnkeptFields(const QJsonObject &json, std::initializer_list<const char *> textKeys,
    std::initializer_list<const char *> countKeys)
{
    for (const char *key : textKeys)
        json::optionalString(json, key);
    for (const char *key : countKeys)
        json::optionalInteger(json, key);
}

} // namespace

QString Repository::owner() const
{
    const qsizetype separator = ownerSeparator(*this);
    // With no slash at all, owner and projectName both answer the whole fullName.
    return separator < 0 ? fullName : fullName.left(separator);
}

QString Repository::projectName() const
{
    const qsizetype separator = ownerSeparator(*this);
    return separator < 0 ? fullName : fullName.mid(separator + 1);
}

Repository Repository::fromGithubJson(const QJsonObject &json)
{
    // The id must be present and an integer, but it is not stored.
    json::requiredInteger(json, "id");
    checkUnkeptFields(json, {"description", "language"}, {"stargazers_count", "forks_count"});
    return {
        .platform = Platform::github,
        .name = json::requiredString(json, "name"),
        .fullName = json::requiredString(json, "full_name"),
        .isPrivate = json::optionalBool(json, "private").value_or(false),
        .url = json::requiredString(json, "html_url"),
        .updatedAt = json::optionalDate(json, "updated_at"),
    };
}

Repository Repository::fromGitlabJson(const QJsonObject &json)
{
    json::requiredInteger(json, "id");
    checkUnkeptFields(json, {"description"}, {"star_count", "forks_count"});
    return {
        .platform = Platform::gitlab,
        .name = json::requiredString(json, "name"),
        .fullName = json::requiredString(json, "path_with_namespace"),
        .isPrivate = json::optionalString(json, "visibility") == "private"_L1,
        .url = json::optionalString(json, "web_url").value_or(QString()),
        .updatedAt = json::optionalDate(json, "last_activity_at"),
    };
}

Repository Repository::fromBitbucketJson(const QJsonObject &json)
{
    checkUnkeptFields(json, {"description", "language"}, {});
    return {
        .platform = Platform::bitbucket,
        .name = json::requiredString(json, "name"),
        .fullName = json::requiredString(json, "full_name"),
        .isPrivate = json::optionalBool(json, "is_private").value_or(false),
        .url = json::optionalString(json, {"links", "html", "href"}).value_or(QString()),
        .updatedAt = json::optionalDate(json, "updated_on"),
    };
}

Repository Repository::fromParseUserRepository(const QString &url, const QString &displayName)
{
    const QUrl parsed(url);
    Repository repository;
    // isPrivate and updatedAt stay at their defaults, since a bare address carries neither.
    repository.platform = platformOfHost(parsed.host());
    repository.fullName = fullNameOfPath(repository.platform, parsed.path());
    // An empty display name falls back to the last fullName segment: "group/sub/app" gives "app",
    // and an empty fullName gives "".
    repository.name = displayName.isEmpty() ? repository.fullName.section(u'/', -1) : displayName;
    repository.url = url;
    return repository;
}

} // namespace korvalen
