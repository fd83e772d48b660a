#pragma once

#include <QString>

#include <optional>

namespace korvalen::parse {

// Every failed backend call, refused or unreachable alike, is one of these.
struct ParseError
{
    enum class Kind {
        Network, // no answer: connection refused, DNS, TLS, time-out
        Unauthorised, // 401, or Parse code 209 (invalid session token)
        Forbidden, // 403, or Parse code 119 (operation forbidden)
        NotFound, // 404, or Parse code 101 (object not found)
        RateLimited, // 429
        Refused, // any other 4xx: the server understood and said no
        Server, // 5xx
        BadAnswer, // a 2xx whose body is not what the protocol promises
    };

    Kind kind = Kind::Network;
    int httpStatus = 0; // 0 without an answer
    int code = 0; // Parse error code from the body, 0 when absent
    QString message; // for people: the server's "error" text, or a description of the failure

    // Maps an HTTP answer (status, Parse code from the body, message) to a kind.
    static ParseError fromHttp(int httpStatus, int code, const QString &message);
    // A refusal without an HTTP status (LiveQuery errors): the kind comes from the Parse code.
    static ParseError fromCode(int code, const QString &message);
    static ParseError network(const QString &message);
    static ParseError badAnswer(const QString &message);
};

} // namespace korvalen::parse
