#include "core/services/sidebar_service.h"

#include "core/services/storage_service.h"

#include <QLoggingCategory>
#include <QPointer>

namespace korvalen {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "korvalen.settings", QtInfoMsg)

const QString collapsedKey = QStringLiteral("sidebar_collapsed");
const QString yes = QStringLiteral("true");
const QString no = QStringLiteral("false");

} // namespace

SidebarService::SidebarService(StorageService *storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

QCoro::Task<> SidebarService::initialize()
{
    const QPointer<SidebarService> self(this);
    const std::optional<QString> stored = co_await m_storage->getString(collapsedKey);
    if (!self) {
        co_return;
    }
    m_isCollapsed = stored == yes;
    Q_EMIT isCollapsedChanged();
}

QCoro::Task<> SidebarService::toggleCollapsed()
{
    m_isCollapsed = !m_isCollapsed;
    const QPointer<SidebarService> self(this);
    if (!co_await m_storage->saveString(collapsedKey, m_isCollapsed ? yes : no)) {
        qCWarning(lcSettings) << "The sidebar state was not stored; it lasts until the program ends";
    }
    if (self) {
        Q_EMIT isCollapsedChanged();
    }
}

} // namespace korvalen
