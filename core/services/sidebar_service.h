#pragma once

#include <QCoroTask>
#include <QObject>

namespace korvalen {

class StorageService;

// Whether the home window's navigation pane shows only icons, kept under "sidebar_collapsed".
class SidebarService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCollapsed READ isCollapsed NOTIFY isCollapsedChanged)

public:
    explicit SidebarService(StorageService *storage, QObject *parent = nullptr);

    [[nodiscard]] bool isCollapsed() const { return m_isCollapsed; }

    // Reads the stored state; nothing or anything but "true" is expanded.
    QCoro::Task<> initialize();
    // Takes effect here at once; listeners hear of it once the state is stored.
    QCoro::Task<> toggleCollapsed();

Q_SIGNALS:
    void isCollapsedChanged();

private:
    StorageService *m_storage;
    bool m_isCollapsed = false;
};

} // namespace korvalen
