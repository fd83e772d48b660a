#include "core/services/platforms/bitbucket_diff.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// git's header lines of a file section, which are not part of its hunks.
constexpr std::array kHeaderPrefixes{
    "index "_L1,
    "--- "_L1,
    "+++ "_L1,
    "similarity index"_L1,
    "rename from"_L1,
    "rename to"_L1,
    "copy from"_L1,
    "copy to"_L1,
    "new file mode"_L1,
    "deleted file mode"_L1,
    "old mode"_L1,
    "new mode"_L1,
};

bool isHeaderLine(const QString &line)
{
    return std::any_of(kHeaderPrefixes.begin(), kHeaderPrefixes.end(),
        [&line](QLatin1StringView prefix) { return line.startsWith(prefix); });
}

void store(QList<FilePatch> &patches, const QString &path, const QString &buffer)
{
    const QString patch = buffer.trimmed();
    const auto existing =
        std::find_if(patches.begin(), patches.end(), [&path](const FilePatch &each) { return each.path == path; });
    if (existing != patches.end())
        existing->patch = patch;
    else
        patches.append({path, patch});
}

} // namespace

QList<FilePatch> _parseDiffToPatches(const QString &diff)
{
    // Greedy groups: a new-side path that itself holds " b/" is the text after the last one.
    static const QRegularExpression header(u"diff --git a/(.+) b/(.+)"_s);
    QList<FilePatch> patches;
    std::optional<QString> path;
    QString buffer;
    for (const QString &line : diff.split(u'\n')) {
        if (line.startsWith("diff --git"_L1)) {
            if (path && !buffer.isEmpty())
                store(patches, *path, buffer);
            if (const QRegularExpressionMatch match = header.match(line); match.hasMatch())
                path = match.captured(2);
            buffer.clear();
            continue;
        }
        if (!path || isHeaderLine(line))
            continue;
        if (!buffer.isEmpty())
            buffer += u'\n';
        buffer += line;
    }
    if (path && !buffer.isEmpty())
        store(patches, *path, buffer);
    return patches;
}

} // namespace korvalen
