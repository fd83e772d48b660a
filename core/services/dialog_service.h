#pragma once

#include "core/models/account.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace korvalen {

// Modal dialogs shown by the UI on behalf of view models.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // A title, a message and one button; answers once the user has closed it.
    virtual QCoro::Task<> showMessageDialog(QString title, QString message, QString buttonText) = 0;

    // Connects a hosting account, opening on `initialPlatform` (GitHub when none). Answers the
    // account, already saved, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<Account>> showAddAccountDialog(std::optional<Platform> initialPlatform) = 0;
    // Asks for a new API token for a Bitbucket account. Answers the account with it, already
    // saved, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<Account>> showUpdateTokenDialog(Account account) = 0;
};

} // namespace korvalen
