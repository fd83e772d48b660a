#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvalen {

// Emoji reaction counts of a comment, each >= 0. The reader throws ModelReadError (see
// json_reader.h).
struct Reactions
{
    int plusOne = 0;
    int minusOne = 0;
    int laugh = 0;
    int hooray = 0;
    int confused = 0;
    int heart = 0;
    int rocket = 0;
    int eyes = 0;

    struct Entry
    {
        QString symbol;
        int count;
    };

    static Reactions empty() { return {}; }
    // GitHub's "reactions" object; none, or a missing or null count, gives 0.
    static Reactions fromGithubJson(const std::optional<QJsonObject> &json);

    [[nodiscard]] bool hasReactions() const;
    // Every kind with its display symbol, in display order, zero counts included.
    [[nodiscard]] QList<Entry> entries() const;
};

} // namespace korvalen
