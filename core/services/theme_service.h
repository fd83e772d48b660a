#pragma once

#include <QCoroTask>
#include <QObject>

namespace korvalen {

class StorageService;

// The light or dark theme of the whole window, kept under "app_theme_mode".
class ThemeService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY isDarkModeChanged)

public:
    explicit ThemeService(StorageService *storage, QObject *parent = nullptr);

    [[nodiscard]] bool isDarkMode() const { return m_isDarkMode; }

    // Reads the stored choice; nothing or anything but "dark" is light.
    QCoro::Task<> initialize();
    // Takes effect here at once; listeners hear of it once the choice is stored.
    QCoro::Task<> setDarkMode(bool dark);

Q_SIGNALS:
    void isDarkModeChanged();

private:
    StorageService *m_storage;
    bool m_isDarkMode = false;
};

} // namespace korvalen
