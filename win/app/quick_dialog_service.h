#pragma once

#include "core/services/dialog_service.h"

#include <QObject>

namespace korvalen {

// Message dialogs of the Qt Quick window: the window's dialog host shows each request and
// reports its closing with close(requestId).
class QuickDialogService
    : public QObject
    , public DialogService
{
    Q_OBJECT

public:
    explicit QuickDialogService(QObject *parent = nullptr);

    QCoro::Task<> showMessageDialog(QString title, QString message, QString buttonText) override;

    Q_INVOKABLE void close(int requestId);

Q_SIGNALS:
    void messageDialogRequested(int requestId, const QString &title, const QString &message, const QString &buttonText);
    void closed(int requestId);

private:
    int m_lastRequestId = 0;
};

} // namespace korvalen
