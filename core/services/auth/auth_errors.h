#pragma once

#include <QString>

#include <stdexcept>

namespace korvalen {

// A refusal that the account dialogs show as it is: its text is meant for the user.
class AuthFailure : public std::runtime_error
{
public:
    explicit AuthFailure(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
};

// A GitLab token that reads the user but not the API.
class MissingScopeException : public AuthFailure
{
public:
    MissingScopeException()
        : AuthFailure(QStringLiteral(
            "Token is missing the read_api scope. Please create a new token with read_user and read_api scopes."))
    {
    }
};

} // namespace korvalen
