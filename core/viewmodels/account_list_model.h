#pragma once

#include "core/models/account.h"

#include <QAbstractListModel>

namespace korvalen {

// The hosting accounts stored for the signed-in user, one row each.
class AccountListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { UsernameRole = Qt::UserRole + 1, PlatformNameRole, AvatarUrlRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] const QList<Account> &accounts() const { return m_accounts; }
    void setAccounts(QList<Account> accounts);

    // "GitHub", "GitLab" or "Bitbucket".
    static QString platformName(Platform platform);

Q_SIGNALS:
    void countChanged();

private:
    QList<Account> m_accounts;
};

} // namespace korvalen
