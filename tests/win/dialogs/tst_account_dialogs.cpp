#include "core/services/dialog_service.h"
#include "core/services/secret_store.h"
#include "win/app/setup_locator.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

// Opens the account dialogs through the dialog service, as the screens do, and keeps what they
// answered.
class AccountDialogsProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool answered READ answered NOTIFY answeredChanged)
    Q_PROPERTY(QString answer READ answer NOTIFY answeredChanged)

public:
    [[nodiscard]] bool answered() const { return m_answered; }
    [[nodiscard]] QString answer() const { return m_answer; }

    Q_INVOKABLE void openAddAccount(int platform)
    {
        reset();
        keep(locator.get<DialogService>()->showAddAccountDialog(
            platform < 0 ? std::nullopt : std::optional(static_cast<Platform>(platform))));
    }
    Q_INVOKABLE void openUpdateToken(const QString &email)
    {
        reset();
        Account account = Account::createBitbucketAccount(u"ATBB-old"_s, email);
        account.username = u"ada"_s;
        keep(locator.get<DialogService>()->showUpdateTokenDialog(account));
    }

Q_SIGNALS:
    void answeredChanged();

private:
    void reset()
    {
        m_answered = false;
        m_answer.clear();
        Q_EMIT answeredChanged();
    }
    QCoro::Task<> keep(QCoro::Task<std::optional<Account>> dialog)
    {
        const std::optional<Account> account = co_await std::move(dialog);
        m_answer = account ? account->getAccountName() : u"<none>"_s;
        m_answered = true;
        Q_EMIT answeredChanged();
    }

    bool m_answered = false;
    QString m_answer;
};

// In-memory stores, and platform and backend addresses where nothing listens: no case here may
// reach a server, and a check that tries is refused at once.
class Setup : public QObject
{
    Q_OBJECT

public:
    Setup()
    {
        QQuickStyle::setStyle(u"Universal"_s);
        PlatformConfig platforms;
        platforms.githubApiUrl = QUrl(u"http://127.0.0.1:9/github"_s);
        platforms.gitlabApiUrl = QUrl(u"http://127.0.0.1:9/gitlab"_s);
        platforms.bitbucketApiUrl = QUrl(u"http://127.0.0.1:9/bitbucket"_s);
        platforms.bitbucketTokenPage = QUrl(u"https://bitbucket.example/tokens"_s);
        platforms.gitlabTokenPage = QUrl(u"https://gitlab.example/tokens"_s);
        setupLocator(locator,
                     {.secretStore = [] { return std::make_unique<MemorySecretStore>(); },
                      .parseConfig = {QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s,
                                      QUrl(u"ws://127.0.0.1:9/"_s)},
                      .platforms = platforms,
                      .openUrl = [this](const QUrl &url) {
                          m_opened << url.toString();
                          return true;
                      }});
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        qmlRegisterSingletonInstance("AccountDialogsTest", 1, 0, "Probe", &m_probe);
    }
    void cleanupTestCase() { locator.reset(); }

private:
    AccountDialogsProbe m_probe;
    QStringList m_opened;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_account_dialogs, Setup)
#include "tst_account_dialogs.moc"
