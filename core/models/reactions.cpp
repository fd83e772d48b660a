/*
 * Reads the per-kind counts of GitHub's reactions object into Reactions and lists them with
 * display symbols in a fixed order. Each count is read through the shared json readers and must be
 * an integer of 0 or more.
 */
#include "core/models/reactions.h"

#include "core/models/json_reader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvalen {

namespace {

// No reactions object, or a missing or null key, gives 0. A fraction or a text throws through
// optionalInt, and a negative such as -1 throws with "found -1".
int count(const std::optional<QJsonObject> &json, const char *key)
{
    if (!json)
        return 0;
    const int value = json::optionalInt(*json, key).value_or(0);
    if (value < 0)
        throw ModelReadError(u"key \"%1\": expected a count of 0 or more, found %2"_s.arg(QLatin1StringView(key))
                                 .arg(value)
                                 .toStdString());
    return value;
}

} // namespace

Reactions Reactions::fromGithubJson(const std::optional<QJsonObject> &json)
{
    return {
        .plusOne = count(json, "+1"),
        .minusOne = count(json, "-1"),
        .laugh = count(json, "laugh"),
        .hooray = count(json, "hooray"),
        .confused = count(json, "confused"),
        .heart = count(json, "heart"),
        .rocket = count(json, "rocket"),
        .eyes = count(json, "eyes"),
    };
}

bool Reactions::hasReactions() const
{
    // Builds the full entry list and answers true as soon as one count is above 0, so a comment
    // with only zero counts shows none.
    const QList<Entry> all = entries();
    return std::any_of(all.cbegin(), all.cend(), [](const Entry &entry) { return entry.count > 0; });
}

QList<Reactions::Entry> Reactions::entries() const
{
    return {
        {u"👍"_s, plusOne},
        {u"👎"_s, minusOne},
        {u"😄"_s, laugh},
        {u"🎉"_s, hooray},
        {u"😕"_s, confused},
        {u"❤️"_s, heart},
        {u"🚀"_s, rocket},
        {u"👀"_s, eyes},
    };
}

} // namespace korvalen
