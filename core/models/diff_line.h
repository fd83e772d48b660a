#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvalen {

enum class DiffLineType { header, addition, deletion, context };

// One line of a parsed patch: a view, like QStringView, into the text owned by the ParsedPatch
// it came from. It is valid only while that ParsedPatch, or a copy of it, lives: keep the
// ParsedPatch, not its lines.
class DiffLine
{
public:
    // The numbers that `type` does not carry (old for an addition, new for a deletion, both for a
    // header) are not stored.
    DiffLine(DiffLineType type, QStringView content, int oldLineNumber, int newLineNumber, int position) noexcept
        : m_content(content), m_oldLineNumber(oldLineNumber), m_newLineNumber(newLineNumber), m_position(position),
          m_type(type)
    {
    }

    // The line without its one-character prefix; a header's whole text.
    [[nodiscard]] QStringView contentView() const { return m_content; }
    [[nodiscard]] QString content() const { return m_content.toString(); }
    [[nodiscard]] DiffLineType type() const { return m_type; }
    [[nodiscard]] std::optional<int> oldLineNumber() const
    {
        if (m_type == DiffLineType::deletion || m_type == DiffLineType::context)
            return m_oldLineNumber;
        return std::nullopt;
    }
    [[nodiscard]] std::optional<int> newLineNumber() const
    {
        if (m_type == DiffLineType::addition || m_type == DiffLineType::context)
            return m_newLineNumber;
        return std::nullopt;
    }
    // 1-based ordinal of the line in the patch text, skipped lines counted.
    [[nodiscard]] int position() const { return m_position; }

private:
    QStringView m_content;
    int m_oldLineNumber;
    int m_newLineNumber;
    int m_position;
    DiffLineType m_type;
};

// Plain data: no reference count to touch when lines are made, copied or dropped.
static_assert(std::is_trivially_copyable_v<DiffLine>);

class ParsedPatch;
ParsedPatch parsePatch(const QString &patch);

// The lines of one file's patch together with the patch text they view. A value: copies share
// the same immutable text and lines, so a line stays valid as long as any copy lives, and the
// caller's string may change or go away after parsing (unless it came from QString::fromRawData,
// whose characters no copy owns).
class ParsedPatch
{
public:
    ParsedPatch() = default;

    [[nodiscard]] qsizetype size() const { return m_data ? static_cast<qsizetype>(m_data->lines.size()) : 0; }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] const DiffLine &operator[](qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < size());
        return m_data->lines[static_cast<size_t>(index)];
    }
    [[nodiscard]] const DiffLine *begin() const { return m_data ? m_data->lines.data() : nullptr; }
    [[nodiscard]] const DiffLine *end() const { return m_data ? m_data->lines.data() + m_data->lines.size() : nullptr; }
    // The whole patch text that the lines view.
    [[nodiscard]] QString text() const { return m_data ? m_data->text : QString(); }

private:
    friend ParsedPatch parsePatch(const QString &patch);

    struct Data
    {
        // Never modified after parsing: a detach would move the characters the lines view.
        QString text;
        std::vector<DiffLine> lines;
    };

    explicit ParsedPatch(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    std::shared_ptr<const Data> m_data;
};

// One numbered line of a whole file, marked when the file's patch added it.
struct FullContextLine
{
    int lineNumber = 0;
    QString content;
    bool isAddition = false;

    friend bool operator==(const FullContextLine &, const FullContextLine &) = default;
};

} // namespace korvalen
