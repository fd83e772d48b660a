#include "core/utils/diff_parser.h"

#include <cstring>
#include <limits>

namespace korvalen {

namespace {

// The first '\n' in [from, end), or end. The C library's memchr scans many bytes per step; a
// 0x0A byte that is only half of another character (U+010A, U+0A00..U+0AFF) is passed over.
const char16_t *findLineBreak(const char16_t *from, const char16_t *end)
{
    const auto *const base = reinterpret_cast<const unsigned char *>(from);
    const auto *const limit = reinterpret_cast<const unsigned char *>(end);
    for (const unsigned char *bytes = base; bytes < limit;) {
        const void *hit = std::memchr(bytes, '\n', static_cast<size_t>(limit - bytes));
        if (!hit)
            break;
        const char16_t *const candidate = from + (static_cast<const unsigned char *>(hit) - base) / 2;
        if (*candidate == u'\n')
            return candidate;
        bytes = reinterpret_cast<const unsigned char *>(candidate + 1);
    }
    return end;
}

} // namespace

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

// Whether `text` stands at `at`; compared in place, as a library call costs more than these few characters.
template<qsizetype N>
bool standsAt(QStringView line, qsizetype at, const char16_t (&text)[N])
{
    if (line.size() - at < N - 1)
        return false;
    for (qsizetype i = 0; i < N - 1; ++i) {
        if (line[at + i] != QChar(text[i]))
            return false;
    }
    return true;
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
    if (!standsAt(line, at, u" +"))
        return std::nullopt;
    at += 2;
    const auto newStart = readNumber(line, at);
    if (!newStart)
        return std::nullopt;
    skipCount(line, at);
    if (!standsAt(line, at, u" @@"))
        return std::nullopt;
    return HunkStart{*oldStart, *newStart};
}

} // namespace

std::optional<HunkStart> findHunkHeader(QStringView line)
{
    // Nearly every header matches where it starts; search the rest of the line only if not.
    if (standsAt(line, 0, u"@@ -")) {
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

namespace {

// A hunk may start at the largest int; its later lines keep that number rather than overflow.
inline int advance(int &number)
{
    const int current = number;
    if (number != std::numeric_limits<int>::max())
        ++number;
    return current;
}

} // namespace

ParsedPatch parsePatch(const QString &patch)
{
    if (patch.isEmpty())
        return {};
    auto data = std::make_shared<ParsedPatch::Data>();
    data->text = patch; // one shared reference for all the lines
    std::vector<DiffLine> &lines = data->lines;
    // Room for lines of about 40 characters: a second pass to count them costs more than it saves.
    lines.reserve(static_cast<size_t>(patch.size() / 40 + 16));

    const char16_t *const begin = QStringView(data->text).utf16();
    const char16_t *const end = begin + data->text.size();
    int oldLine = 0;
    int newLine = 0;
    int position = 0;
    for (const char16_t *start = begin;;) {
        const char16_t *const stop = findLineBreak(start, end);
        const qsizetype length = stop - start;
        ++position;

        if (length == 0) {
            lines.emplace_back(DiffLineType::context, QStringView(start, 0), advance(oldLine), advance(newLine), position);
        } else {
            const QStringView rest(start + 1, length - 1);
            switch (*start) {
            case u'@':
                if (length >= 2 && start[1] == u'@') {
                    const QStringView piece(start, length);
                    if (const auto hunk = diff_detail::findHunkHeader(piece)) {
                        oldLine = hunk->oldStart;
                        newLine = hunk->newStart;
                    }
                    lines.emplace_back(DiffLineType::header, piece, 0, 0, position);
                }
                break;
            case u'+':
                lines.emplace_back(DiffLineType::addition, rest, 0, advance(newLine), position);
                break;
            case u'-':
                lines.emplace_back(DiffLineType::deletion, rest, advance(oldLine), 0, position);
                break;
            case u' ':
                lines.emplace_back(DiffLineType::context, rest, advance(oldLine), advance(newLine), position);
                break;
            default:
                break; // "\ No newline at end of file" and anything else: counted, not shown
            }
        }

        if (stop == end)
            break;
        start = stop + 1;
    }
    return ParsedPatch(std::move(data));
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
    const char16_t *const end = QStringView(*content).utf16() + content->size();
    int number = 0;
    for (const char16_t *start = QStringView(*content).utf16();;) {
        const char16_t *const stop = findLineBreak(start, end);
        ++number;
        lines.append({number, QStringView(start, stop - start).toString(), added.contains(number)});
        if (stop == end)
            break;
        start = stop + 1;
    }
    return lines;
}

} // namespace korvalen
