#pragma once

#include "core/models/account.h"

#include <QCoroTask>

#include <optional>

namespace korvalen {

// What each platform's account check offers. Refusals answer nothing or false and are logged;
// only the failures meant for the user (AuthFailure) are thrown.
class PlatformAuthService
{
public:
    virtual ~PlatformAuthService() = default;

    // Verifies the credentials of a partly filled account and answers the complete one; nothing
    // when the credentials were refused.
    virtual QCoro::Task<std::optional<Account>> authenticateAccount(Account account) = 0;
    // Whether the stored credentials still work.
    virtual QCoro::Task<bool> verifyAccount(Account account) = 0;
    // A copy with a renewed token; nothing when renewal is impossible.
    virtual QCoro::Task<std::optional<Account>> refreshToken(Account account) = 0;
};

} // namespace korvalen
