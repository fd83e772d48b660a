#include "core/viewmodels/account_list_model.h"

namespace korvalen {

int AccountListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_accounts.size());
}

QVariant AccountListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Account &account = m_accounts.at(index.row());
    switch (role) {
    case UsernameRole: return account.username;
    case PlatformNameRole: return platformName(account.platform);
    case AvatarUrlRole: return account.avatarUrl.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> AccountListModel::roleNames() const
{
    return {{UsernameRole, "username"}, {PlatformNameRole, "platformName"}, {AvatarUrlRole, "avatarUrl"}};
}

void AccountListModel::setAccounts(QList<Account> accounts)
{
    beginResetModel();
    m_accounts = std::move(accounts);
    endResetModel();
    Q_EMIT countChanged();
}

QString AccountListModel::platformName(Platform platform)
{
    switch (platform) {
    case Platform::github: return QStringLiteral("GitHub");
    case Platform::gitlab: return QStringLiteral("GitLab");
    case Platform::bitbucket: return QStringLiteral("Bitbucket");
    }
    return {};
}

} // namespace korvalen
