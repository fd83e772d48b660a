#pragma once

#include "core/parse/parse_error.h"

#include <utility>
#include <variant>

namespace korvalen::parse {

// A value or the ParseError that prevented it (std::expected is C++23).
template<typename T>
class Result
{
public:
    Result(T value) : m_state(std::move(value)) { } // NOLINT(google-explicit-constructor)
    Result(ParseError error) : m_state(std::move(error)) { } // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const ParseError &error() const { return std::get<ParseError>(m_state); }

private:
    std::variant<T, ParseError> m_state;
};

struct Done
{
};
using Status = Result<Done>;

} // namespace korvalen::parse
