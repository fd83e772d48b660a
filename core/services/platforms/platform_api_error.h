#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace korvalen {

// The one error type of a remote call to a hosting platform or to the AI vendor call: what went
// wrong, the HTTP status (0 without an answer) and a text a screen can show. Never carries a
// credential or a response body of a platform.
class PlatformApiError : public std::runtime_error
{
public:
    enum class Kind { network, timeout, unauthorised, forbidden, notFound, rateLimited, refused, server, badAnswer };

    PlatformApiError(Kind kind, int statusCode, const QString &message);

    // A failed HTTP answer: the kind follows the status, the message is "Request failed (HTTP <status>)".
    static PlatformApiError fromStatus(int statusCode);
    static PlatformApiError network(const QString &detail);
    static PlatformApiError badAnswer(const QString &detail);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int statusCode() const { return m_statusCode; }
    [[nodiscard]] const QString &message() const { return m_message; }
    // What a screen shows.
    [[nodiscard]] QString toString() const { return QString::fromUtf8(what()); }

protected:
    PlatformApiError(Kind kind, int statusCode, const QString &message, const QString &textForm);

private:
    Kind m_kind;
    int m_statusCode;
    QString m_message;
};

// A platform refused, or could not serve, a request made without an account: the screen asks
// the user to connect one and shows `message`.
class ApiAuthException : public PlatformApiError
{
public:
    ApiAuthException(int statusCode, const QString &message);

    // From a failed answer: its status, its "x-ratelimit-remaining" header (null when absent)
    // and its body.
    static ApiAuthException fromResponse(int statusCode, const QByteArray &rateLimitRemaining, const QByteArray &body);

private:
    ApiAuthException(Kind kind, int statusCode, const QString &message);
};

// A 403 whose header says no requests remain, or whose JSON "message" or text body mentions a
// rate limit, in any letter case.
bool isRateLimited(int statusCode, const QByteArray &rateLimitRemaining, const QByteArray &body);

} // namespace korvalen
