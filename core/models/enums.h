/*
 * Each enumeration is stored under the name at its own position in an EnumNames specialization.
 * enumName indexes that array by the enumerator's underlying value, and enumFromName searches it
 * for a name. The names must therefore follow the enumerator order exactly. Reordering or
 * inserting an enumerator without the matching name change would silently change what is stored
 * and read.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace korvalen {

// Stored enumerations: each value is stored as its name, exactly as spelled here.
enum class ReviewState { draft, reviewing, reworking, approved, abandoned };
enum class ReviewerStatus { pending, inProgress, approved, changesRequested, observing };
enum class AgentStatus { pending, running, completed, failed };
enum class AnnotationType { comment, defect };
enum class ReviewUserRole { author, owner, reviewer, observer };
enum class NotificationType {
    reviewCreated,
    reviewStarted,
    reworkRequested,
    reworkSubmitted,
    reviewApproved,
    reviewAbandoned,
    annotationAdded,
    reviewerStatusChanged,
};
enum class ModelVendor { unknown, anthropic, xai };

// Not stored: the actions the review screen offers, in this order.
enum class ReviewAction {
    startReview,
    approveReview,
    submitRework,
    requestRework,
    requestChanges,
    startReviewing,
    abandonReview,
};

// Left undefined on purpose: calling enumName or enumFromName for an enumeration without a
// specialization fails to compile rather than at run time.
template<typename E>
struct EnumNames;

// std::to_array deduces the array length from the names given. The names are positional, so the
// i-th text must be the name of enumerator i.
#define KORVALEN_ENUM_NAMES(Enum, ...)                                                                                 \
    template<>                                                                                                         \
    struct EnumNames<Enum>                                                                                             \
    {                                                                                                                  \
        static constexpr auto names = std::to_array<const char *>({__VA_ARGS__});                                      \
    };

KORVALEN_ENUM_NAMES(ReviewState, "draft", "reviewing", "reworking", "approved", "abandoned")
KORVALEN_ENUM_NAMES(ReviewerStatus, "pending", "inProgress", "approved", "changesRequested", "observing")
KORVALEN_ENUM_NAMES(AgentStatus, "pending", "running", "completed", "failed")
KORVALEN_ENUM_NAMES(AnnotationType, "comment", "defect")
KORVALEN_ENUM_NAMES(ReviewUserRole, "author", "owner", "reviewer", "observer")
KORVALEN_ENUM_NAMES(NotificationType, "reviewCreated", "reviewStarted", "reworkRequested", "reworkSubmitted",
                    "reviewApproved", "reviewAbandoned", "annotationAdded", "reviewerStatusChanged")
KORVALEN_ENUM_NAMES(ModelVendor, "unknown", "anthropic", "xai")
KORVALEN_ENUM_NAMES(ReviewAction, "startReview", "approveReview", "submitRework", "requestRework", "requestChanges",
                    "startReviewing", "abandonReview")

#undef KORVALEN_ENUM_NAMES

template<typename E>
QString enumName(E value)
{
    // std::array::at throws std::out_of_range for a value cast from an integer past the last name,
    // rather than reading beyond the array.
    return QString::fromLatin1(EnumNames<E>::names.at(static_cast<std::size_t>(value)));
}

// The value stored under `name`, or none when no value has that name.
template<typename E>
std::optional<E> enumFromName(const QString &name)
{
    const auto &names = EnumNames<E>::names;
    // A linear, case-sensitive exact match: "approved" finds ReviewState::approved, but "Approved"
    // or " approved" gives none.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace korvalen
