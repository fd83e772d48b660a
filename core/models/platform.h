#pragma once

#include "core/models/enums.h"

#include <QString>

#include <optional>

namespace korvalen {

// The order is the dispatch index: 0 selects GitHub, 1 Bitbucket, 2 GitLab.
enum class Platform { github, bitbucket, gitlab };

// basic: e-mail and API token (Bitbucket). oauth2: a bearer-style token, which includes GitLab
// personal access tokens even though GitLab sends them in a header of its own.
enum class Authentication { basic, oauth2 };

template<>
struct EnumNames<Platform>
{
    static constexpr auto names = std::to_array<const char *>({"github", "bitbucket", "gitlab"});
};

template<>
struct EnumNames<Authentication>
{
    static constexpr auto names = std::to_array<const char *>({"basic", "oauth2"});
};

// Stored text forms, e.g. "Platform.gitlab" and "Authentication.basic".
inline QString storedText(Platform platform)
{
    return QLatin1StringView("Platform.") + enumName(platform);
}

inline QString storedText(Authentication authentication)
{
    return QLatin1StringView("Authentication.") + enumName(authentication);
}

// The value whose stored text is `text`, or none.
template<typename E>
std::optional<E> fromStoredText(const QString &text)
{
    for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
        const auto value = static_cast<E>(i);
        if (text == storedText(value))
            return value;
    }
    return std::nullopt;
}

} // namespace korvalen
