#pragma once

#include "core/models/account.h"
#include "core/services/auth/browser_auth_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvalen {

class GitAuthService;
class SecureStorageService;

// The Add Account dialog: picks a platform, takes its credentials, checks them with the platform
// and saves the account. The dialog closes when `finished` is emitted.
class AddAccountViewModel : public QObject
{
    Q_OBJECT
    // 0 GitHub, 1 Bitbucket, 2 GitLab.
    Q_PROPERTY(int platform READ platform WRITE setPlatform NOTIFY platformChanged)
    // The first field's text: the GitHub username or the Bitbucket e-mail.
    Q_PROPERTY(QString identity READ identity WRITE setIdentity NOTIFY identityChanged)
    // The Bitbucket API token or the GitLab personal access token.
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    struct Services
    {
        GitAuthService *auth = nullptr;
        SecureStorageService *storage = nullptr;
        // To abandon a GitHub sign-in still waiting for the browser; may be null.
        BrowserAuthFlow *browser = nullptr;
        UrlOpener openUrl;
        QUrl bitbucketTokenPage;
        QUrl gitlabTokenPage;
    };

    explicit AddAccountViewModel(Services services, QObject *parent = nullptr);

    [[nodiscard]] int platform() const { return static_cast<int>(m_platform); }
    [[nodiscard]] QString identity() const { return m_identity; }
    [[nodiscard]] QString token() const { return m_token; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool busy() const { return m_busy; }

    void setPlatform(int platform);
    // The platform the dialog opens with; GitHub when none.
    void setInitialPlatform(std::optional<Platform> platform);
    void setIdentity(const QString &identity);
    void setToken(const QString &token);

    // The account saved, once `finished` has been emitted.
    [[nodiscard]] std::optional<Account> savedAccount() const { return m_saved; }

    Q_INVOKABLE void authenticate();
    // The dialog goes without an account: a sign-in still running is abandoned and its result,
    // should one come, is not saved.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void openBitbucketTokenPage();
    Q_INVOKABLE void openGitlabTokenPage();

Q_SIGNALS:
    void platformChanged();
    void identityChanged();
    void tokenChanged();
    void errorChanged();
    void busyChanged();
    void finished();

private:
    QCoro::Task<> runAuthenticate(Account partial);
    [[nodiscard]] Account partialAccount() const;
    void setError(const QString &error);
    void setBusy(bool busy);

    Services m_services;
    Platform m_platform = Platform::github;
    QString m_identity;
    QString m_token;
    QString m_error;
    bool m_busy = false;
    bool m_cancelled = false;
    std::optional<Account> m_saved;
};

} // namespace korvalen
