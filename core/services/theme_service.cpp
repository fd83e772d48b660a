#include "core/services/theme_service.h"

#include "core/services/storage_service.h"

#include <QLoggingCategory>
#include <QPointer>

namespace korvalen {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "korvalen.settings", QtInfoMsg)

const QString themeKey = QStringLiteral("app_theme_mode");
const QString dark = QStringLiteral("dark");
const QString light = QStringLiteral("light");

} // namespace

ThemeService::ThemeService(StorageService *storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

QCoro::Task<> ThemeService::initialize()
{
    const QPointer<ThemeService> self(this);
    const std::optional<QString> stored = co_await m_storage->getString(themeKey);
    if (!self) {
        co_return;
    }
    m_isDarkMode = stored == dark;
    Q_EMIT isDarkModeChanged();
}

QCoro::Task<> ThemeService::setDarkMode(bool value)
{
    if (value == m_isDarkMode) {
        co_return;
    }
    m_isDarkMode = value;
    const QPointer<ThemeService> self(this);
    if (!co_await m_storage->saveString(themeKey, value ? dark : light)) {
        qCWarning(lcSettings) << "The theme choice was not stored; it lasts until the program ends";
    }
    if (self) {
        Q_EMIT isDarkModeChanged();
    }
}

} // namespace korvalen
