/*
 * Awaits a task that nobody else awaits and logs any std::exception it throws, tagged with the
 * given description.
 */
#include "core/viewmodels/viewmodel_support.h"

namespace korvalen {

Q_LOGGING_CATEGORY(lcViewModels, "korvalen.viewmodels", QtInfoMsg)

QCoro::Task<> runDetached(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcViewModels) << what << "failed:" << e.what();
    }
}

} // namespace korvalen
