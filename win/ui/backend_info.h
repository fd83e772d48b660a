#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace korvalen {

// What the screens may show about the backend. The client key is deliberately absent.
class BackendInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QUrl serverUrl READ serverUrl CONSTANT)

public:
    explicit BackendInfo(QObject *parent = nullptr);

    [[nodiscard]] QUrl serverUrl() const;

private:
    QUrl m_serverUrl;
};

} // namespace korvalen
