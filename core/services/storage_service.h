#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace korvalen {

// The storage contract: small string settings by key.
class StorageService
{
public:
    virtual ~StorageService() = default;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<bool> saveString(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace korvalen
