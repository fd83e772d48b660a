#pragma once

#include "core/models/diff_line.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvalen {

// The lines of one file's unified-diff patch, typed and numbered; empty for no patch. The result
// keeps its own reference to the text, which its lines view.
ParsedPatch parsePatch(const QString &patch);

// New-version numbers of the patch's added lines.
QSet<int> additionLineNumbers(const QString &patch);

// Every line of the file's new version, numbered, the added ones marked; empty without content.
QList<FullContextLine> fullContextLines(const std::optional<QString> &content, const QString &patch);

namespace diff_detail {
struct HunkStart
{
    int oldStart;
    int newStart;
};
// The first "@@ -a[,b] +c[,d] @@" anywhere in the line, as a regular-expression search would find it.
std::optional<HunkStart> findHunkHeader(QStringView line);
} // namespace diff_detail

} // namespace korvalen
