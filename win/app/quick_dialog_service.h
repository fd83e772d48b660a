#pragma once

#include "core/services/dialog_service.h"

#include <QObject>

#include <functional>
#include <memory>

namespace korvalen {

class AddAccountViewModel;
class UpdateTokenViewModel;

// Dialogs of the Qt Quick window: the window's dialog host shows each request and reports its
// closing with close(requestId). The account dialogs get a view model made here, which keeps
// the account (and its token) on the C++ side.
class QuickDialogService
    : public QObject
    , public DialogService
{
    Q_OBJECT

public:
    struct ViewModels
    {
        std::function<std::unique_ptr<AddAccountViewModel>()> addAccount;
        std::function<std::unique_ptr<UpdateTokenViewModel>()> updateToken;
    };

    explicit QuickDialogService(ViewModels viewModels = {}, QObject *parent = nullptr);

    QCoro::Task<> showMessageDialog(QString title, QString message, QString buttonText) override;
    QCoro::Task<std::optional<Account>> showAddAccountDialog(std::optional<Platform> initialPlatform) override;
    QCoro::Task<std::optional<Account>> showUpdateTokenDialog(Account account) override;

    Q_INVOKABLE void close(int requestId);

Q_SIGNALS:
    void messageDialogRequested(int requestId, const QString &title, const QString &message, const QString &buttonText);
    void addAccountDialogRequested(int requestId, korvalen::AddAccountViewModel *viewModel);
    void updateTokenDialogRequested(int requestId, korvalen::UpdateTokenViewModel *viewModel);
    void closed(int requestId);

private:
    QCoro::Task<> waitUntilClosed(int requestId);

    ViewModels m_viewModels;
    int m_lastRequestId = 0;
};

} // namespace korvalen
