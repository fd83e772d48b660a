#include "core/utils/diff_parser.h"

#include <limits>

namespace korvalen {

namespace diff_detail {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads one or more digits at `at`; none, or a number too large for an int, fails.
std::optional<int> readNumber(QStringView line, qsizetype &at)
{
    const qsizetype start = at;
    long long value = 0;
    while (at < line.size() && isDigit(line[at])) {
        value = value * 10 + (line[at].unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
        ++at;
    }
    if (at == start)
        return std::nullopt;
    return static_cast<int>(value);
}

// The optional ",<digits>" after a range start.
void skipCount(QStringView line, qsizetype &at)
{
    if (at + 1 < line.size() && line[at] == u',' && isDigit(line[at + 1])) {
        ++at;
        while (at < line.size() && isDigit(line[at]))
            ++at;
    }
}

std::optional<HunkStart> matchAt(QStringView line, qsizetype at)
{
    // "@@ -" was found at `at` by the caller.
    at += 4;
    const auto oldStart = readNumber(line, at);
    if (!oldStart)
        return std::nullopt;
    skipCount(line, at);
    if (!line.mid(at).startsWith(u" +"))
        return std::nullopt;
    at += 2;
    const auto newStart = readNumber(line, at);
    if (!newStart)
        return std::nullopt;
    skipCount(line, at);
    if (!line.mid(at).startsWith(u" @@"))
        return std::nullopt;
    return HunkStart{*oldStart, *newStart};
}

} // namespace

std::optional<HunkStart> findHunkHeader(QStringView line)
{
    // Nearly every header matches where it starts; search the rest of the line only if not.
    if (line.startsWith(u"@@ -")) {
        if (const auto match = matchAt(line, 0))
            return match;
    }
    for (qsizetype at = line.indexOf(u"@@ -", 1); at >= 0; at = line.indexOf(u"@@ -", at + 1)) {
        if (const auto match = matchAt(line, at))
            return match;
    }
    return std::nullopt;
}

} // namespace diff_detail

QList<DiffLine> parsePatch(const QString &patch)
{
    QList<DiffLine> lines;
    if (patch.isEmpty())
        return lines;
    // Room for lines of about 40 characters: a second pass to count them costs more than it saves.
    lines.reserve(patch.size() / 40 + 16);

    const QStringView text(patch);
    int oldLine = 0;
    int newLine = 0;
    int position = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype length = (end < 0 ? text.size() : end) - start;
        const QStringView piece = text.mid(start, length);
        ++position;

        if (piece.isEmpty()) {
            lines.emplaceBack(patch, start, 0, DiffLineType::context, oldLine++, newLine++, position);
        } else {
            switch (piece.front().unicode()) {
            case u'@':
                if (piece.startsWith(u"@@")) {
                    if (const auto hunk = diff_detail::findHunkHeader(piece)) {
                        oldLine = hunk->oldStart;
                        newLine = hunk->newStart;
                    }
                    lines.emplaceBack(patch, start, length, DiffLineType::header, std::nullopt, std::nullopt, position);
                }
                break;
            case u'+':
                lines.emplaceBack(patch, start + 1, length - 1, DiffLineType::addition, std::nullopt, newLine++, position);
                break;
            case u'-':
                lines.emplaceBack(patch, start + 1, length - 1, DiffLineType::deletion, oldLine++, std::nullopt, position);
                break;
            case u' ':
                lines.emplaceBack(patch, start + 1, length - 1, DiffLineType::context, oldLine++, newLine++, position);
                break;
            default:
                break; // "\ No newline at end of file" and anything else: counted, not shown
            }
        }

        if (end < 0)
            break;
        start = end + 1;
    }
    return lines;
}

QSet<int> additionLineNumbers(const QString &patch)
{
    QSet<int> numbers;
    for (const DiffLine &line : parsePatch(patch)) {
        if (line.type() == DiffLineType::addition && line.newLineNumber())
            numbers.insert(*line.newLineNumber());
    }
    return numbers;
}

QList<FullContextLine> fullContextLines(const std::optional<QString> &content, const QString &patch)
{
    QList<FullContextLine> lines;
    if (!content)
        return lines;
    const QSet<int> added = additionLineNumbers(patch);
    const QStringView text(*content);
    int number = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const QStringView piece = text.mid(start, (end < 0 ? text.size() : end) - start);
        ++number;
        lines.append({number, piece.toString(), added.contains(number)});
        if (end < 0)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace korvalen
