#pragma once

#include <QCoroTask>
#include <QString>

namespace korvalen {

// Modal message dialogs shown by the UI on behalf of view models.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // A title, a message and one button; answers once the user has closed it.
    virtual QCoro::Task<> showMessageDialog(QString title, QString message, QString buttonText) = 0;
};

} // namespace korvalen
