#include "win/app/quick_dialog_service.h"

#include <QCoroSignal>

namespace korvalen {

QuickDialogService::QuickDialogService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> QuickDialogService::showMessageDialog(QString title, QString message, QString buttonText)
{
    const int requestId = ++m_lastRequestId;
    // Listening before asking, as a host could close the dialog at once.
    auto nextClosed = qCoro(this, &QuickDialogService::closed);
    Q_EMIT messageDialogRequested(requestId, title, message, buttonText);
    while (co_await std::move(nextClosed) != requestId) {
        nextClosed = qCoro(this, &QuickDialogService::closed);
    }
}

void QuickDialogService::close(int requestId)
{
    Q_EMIT closed(requestId);
}

} // namespace korvalen
