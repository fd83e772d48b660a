#pragma once

#include "core/services/dialog_service.h"
#include "win/app/service_locator.h"

#include <QCoroTask>
#include <QObject>

namespace korvalen::testing {

using namespace Qt::Literals::StringLiterals;

// Opens the account dialogs through the dialog service, as the screens do, and keeps what they
// answered.
class AccountDialogsProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool answered READ answered NOTIFY answeredChanged)
    Q_PROPERTY(QString answer READ answer NOTIFY answeredChanged)

public:
    [[nodiscard]] bool answered() const { return m_answered; }
    [[nodiscard]] QString answer() const { return m_answer; }

    Q_INVOKABLE void openAddAccount(int platform)
    {
        reset();
        keep(locator.get<DialogService>()->showAddAccountDialog(
            platform < 0 ? std::nullopt : std::optional(static_cast<Platform>(platform))));
    }
    Q_INVOKABLE void openUpdateToken(const QString &email)
    {
        reset();
        Account account = Account::createBitbucketAccount(u"ATBB-old"_s, email);
        account.username = u"ada"_s;
        keep(locator.get<DialogService>()->showUpdateTokenDialog(account));
    }

Q_SIGNALS:
    void answeredChanged();

private:
    void reset()
    {
        m_answered = false;
        m_answer.clear();
        Q_EMIT answeredChanged();
    }
    QCoro::Task<> keep(QCoro::Task<std::optional<Account>> dialog)
    {
        const std::optional<Account> account = co_await std::move(dialog);
        m_answer = account ? account->getAccountName() : u"<none>"_s;
        m_answered = true;
        Q_EMIT answeredChanged();
    }

    bool m_answered = false;
    QString m_answer;
};

} // namespace korvalen::testing
