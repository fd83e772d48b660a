#include "core/models/commit_file.h"

#include "core/models/json_reader.h"

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

QString gitlabStatus(const QJsonObject &json)
{
    const auto flag = [&json](const char *key) { return json::optionalBool(json, key).value_or(false); };
    if (flag("deleted_file"))
        return u"removed"_s;
    if (flag("new_file"))
        return u"added"_s;
    if (flag("renamed_file"))
        return u"renamed"_s;
    return u"modified"_s;
}

struct LineCounts
{
    int additions = 0;
    int deletions = 0;
};

// GitLab gives no counts; the "+++" and "---" file header lines are not changes.
LineCounts countChangedLines(const QString &diff)
{
    LineCounts counts;
    for (const QStringView line : QStringView(diff).split(u'\n')) {
        if (line.startsWith(u'+') && !line.startsWith("+++"_L1))
            ++counts.additions;
        else if (line.startsWith(u'-') && !line.startsWith("---"_L1))
            ++counts.deletions;
    }
    return counts;
}

} // namespace

bool CommitFile::isRenamed() const
{
    return status == "renamed"_L1;
}

bool CommitFile::isAdded() const
{
    return status == "added"_L1;
}

CommitFile CommitFile::fromJson(const QJsonObject &json)
{
    return {
        .filename = json::requiredString(json, "filename"),
        .status = json::requiredString(json, "status"),
        .additions = json::optionalInt(json, "additions").value_or(0),
        .deletions = json::optionalInt(json, "deletions").value_or(0),
        .changes = json::optionalInt(json, "changes").value_or(0),
        .patch = json::optionalString(json, "patch"),
    };
}

QJsonObject CommitFile::toJson() const
{
    QJsonObject json{
        {u"filename"_s, filename},
        {u"status"_s, status},
        {u"additions"_s, additions},
        {u"deletions"_s, deletions},
        {u"changes"_s, changes},
    };
    if (patch)
        json.insert(u"patch"_s, *patch);
    return json;
}

CommitFile CommitFile::fromGithubJson(const QJsonObject &json)
{
    return fromJson(json);
}

CommitFile CommitFile::fromGitlabJson(const QJsonObject &json)
{
    QString filename = json::optionalString(json, "new_path").value_or(QString());
    if (filename.isEmpty())
        filename = json::optionalString(json, "old_path").value_or(QString());
    const std::optional<QString> diff = json::optionalString(json, "diff");
    const LineCounts counts = countChangedLines(diff.value_or(QString()));
    return {
        .filename = filename,
        .status = gitlabStatus(json),
        .additions = counts.additions,
        .deletions = counts.deletions,
        .changes = counts.additions + counts.deletions,
        .patch = diff,
    };
}

CommitFile CommitFile::fromBitbucketJson(const QJsonObject &json)
{
    const std::optional<QJsonObject> newSide = json::optionalObject(json, "new");
    const std::optional<QJsonObject> oldSide = json::optionalObject(json, "old");
    CommitFile file;
    if (oldSide && !newSide) {
        file.status = u"removed"_s;
        file.filename = json::requiredString(json, {"old", "path"});
    } else if (newSide && !oldSide) {
        file.status = u"added"_s;
        file.filename = json::requiredString(json, {"new", "path"});
    } else {
        const std::optional<QString> newPath = json::optionalString(json, {"new", "path"});
        const std::optional<QString> oldPath = json::optionalString(json, {"old", "path"});
        file.status = newPath == oldPath ? u"modified"_s : u"renamed"_s;
        file.filename = newPath.value_or(oldPath.value_or(QString()));
    }
    file.additions = json::optionalInt(json, "lines_added").value_or(0);
    file.deletions = json::optionalInt(json, "lines_removed").value_or(0);
    file.changes = file.additions + file.deletions;
    return file;
}

} // namespace korvalen
