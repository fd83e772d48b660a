#include "core/parse/parse_error.h"

#include <optional>

namespace korvalen::parse {

namespace {

// Parse's own codes for the cases a caller handles differently; see Parse.Error.
constexpr int kObjectNotFound = 101;
constexpr int kOperationForbidden = 119;
constexpr int kInvalidSessionToken = 209;

std::optional<ParseError::Kind> kindOfCode(int code)
{
    switch (code) {
    case kInvalidSessionToken:
        return ParseError::Kind::Unauthorised;
    case kOperationForbidden:
        return ParseError::Kind::Forbidden;
    case kObjectNotFound:
        return ParseError::Kind::NotFound;
    default:
        return std::nullopt;
    }
}

} // namespace

ParseError ParseError::fromHttp(int httpStatus, int code, const QString &message)
{
    Kind kind = Kind::BadAnswer;
    // Parse answers most refusals with 400, so its code says more than the status does; a rate
    // limit and a server fault stay what they are whatever code they carry.
    if (httpStatus == 429) {
        kind = Kind::RateLimited;
    } else if (httpStatus >= 500) {
        kind = Kind::Server;
    } else if (const auto byCode = kindOfCode(code)) {
        kind = *byCode;
    } else if (httpStatus == 401) {
        kind = Kind::Unauthorised;
    } else if (httpStatus == 403) {
        kind = Kind::Forbidden;
    } else if (httpStatus == 404) {
        kind = Kind::NotFound;
    } else if (httpStatus >= 400) {
        kind = Kind::Refused;
    }
    return {kind, httpStatus, code, message};
}

ParseError ParseError::fromCode(int code, const QString &message)
{
    return {kindOfCode(code).value_or(Kind::Refused), 0, code, message};
}

ParseError ParseError::network(const QString &message)
{
    return {Kind::Network, 0, 0, message};
}

ParseError ParseError::badAnswer(const QString &message)
{
    return {Kind::BadAnswer, 0, 0, message};
}

} // namespace korvalen::parse
