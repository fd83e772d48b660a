#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace korvalen {

enum class DiffLineType { header, addition, deletion, context };

// One line of a parsed patch. It keeps the patch text alive (an implicitly shared copy, no
// characters copied) and views its own part of it.
class DiffLine
{
public:
    DiffLine(QString patch, qsizetype offset, qsizetype length, DiffLineType type, std::optional<int> oldLineNumber,
             std::optional<int> newLineNumber, int position)
        : m_patch(std::move(patch)), m_offset(offset), m_length(length), m_type(type),
          m_oldLineNumber(oldLineNumber), m_newLineNumber(newLineNumber), m_position(position)
    {
    }

    // The line without its one-character prefix; a header's whole text.
    [[nodiscard]] QStringView contentView() const { return QStringView(m_patch).mid(m_offset, m_length); }
    [[nodiscard]] QString content() const { return contentView().toString(); }
    [[nodiscard]] DiffLineType type() const { return m_type; }
    [[nodiscard]] std::optional<int> oldLineNumber() const { return m_oldLineNumber; }
    [[nodiscard]] std::optional<int> newLineNumber() const { return m_newLineNumber; }
    // 1-based ordinal of the line in the patch text, skipped lines counted.
    [[nodiscard]] int position() const { return m_position; }

private:
    QString m_patch;
    qsizetype m_offset;
    qsizetype m_length;
    DiffLineType m_type;
    std::optional<int> m_oldLineNumber;
    std::optional<int> m_newLineNumber;
    int m_position;
};

} // namespace korvalen

// Moved as plain bytes when a list grows: its members are all relocatable.
Q_DECLARE_TYPEINFO(korvalen::DiffLine, Q_RELOCATABLE_TYPE);

namespace korvalen {

// One numbered line of a whole file, marked when the file's patch added it.
struct FullContextLine
{
    int lineNumber = 0;
    QString content;
    bool isAddition = false;

    friend bool operator==(const FullContextLine &, const FullContextLine &) = default;
};

} // namespace korvalen
