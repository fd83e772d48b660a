#include "win/app/quick_dialog_service.h"

#include "core/viewmodels/add_account_viewmodel.h"
#include "core/viewmodels/update_token_viewmodel.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QCoroSignal>

namespace korvalen {

namespace {

// The dialog may still be reading its view model while it closes.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QuickDialogService::QuickDialogService(ViewModels viewModels, QObject *parent)
    : QObject(parent)
    , m_viewModels(std::move(viewModels))
{
}

QCoro::Task<> QuickDialogService::showMessageDialog(QString title, QString message, QString buttonText)
{
    const int requestId = ++m_lastRequestId;
    // Listening before asking, as a host could close the dialog at once.
    auto closing = waitUntilClosed(requestId);
    Q_EMIT messageDialogRequested(requestId, title, message, buttonText);
    co_await std::move(closing);
}

QCoro::Task<std::optional<Account>> QuickDialogService::showAddAccountDialog(std::optional<Platform> initialPlatform)
{
    if (!m_viewModels.addAccount) {
        qCWarning(lcViewModels) << "No Add Account dialog is available";
        co_return std::nullopt;
    }
    const std::unique_ptr<AddAccountViewModel, DeleteLater> viewModel(m_viewModels.addAccount().release());
    viewModel->setParent(this); // QML must never take it for its own
    viewModel->setInitialPlatform(initialPlatform);
    const int requestId = ++m_lastRequestId;
    auto closing = waitUntilClosed(requestId);
    Q_EMIT addAccountDialogRequested(requestId, viewModel.get());
    co_await std::move(closing);
    const std::optional<Account> account = viewModel->savedAccount();
    co_return account;
}

QCoro::Task<std::optional<Account>> QuickDialogService::showUpdateTokenDialog(Account account)
{
    if (!m_viewModels.updateToken) {
        qCWarning(lcViewModels) << "No Update API Token dialog is available";
        co_return std::nullopt;
    }
    const std::unique_ptr<UpdateTokenViewModel, DeleteLater> viewModel(m_viewModels.updateToken().release());
    viewModel->setParent(this);
    viewModel->setAccount(std::move(account));
    const int requestId = ++m_lastRequestId;
    auto closing = waitUntilClosed(requestId);
    Q_EMIT updateTokenDialogRequested(requestId, viewModel.get());
    co_await std::move(closing);
    const std::optional<Account> saved = viewModel->savedAccount();
    co_return saved;
}

QCoro::Task<> QuickDialogService::waitUntilClosed(int requestId)
{
    auto nextClosed = qCoro(this, &QuickDialogService::closed);
    while (co_await std::move(nextClosed) != requestId) {
        nextClosed = qCoro(this, &QuickDialogService::closed);
    }
}

void QuickDialogService::close(int requestId)
{
    Q_EMIT closed(requestId);
}

} // namespace korvalen
