// The account screen's view model: stored hosting accounts, the profile, usage and sign-out.

#include "recording_services.h"

#include "core/parse/session_store.h"
#include "core/services/parse_service.h"
#include "core/services/secret_store.h"
#include "core/services/secure_storage_service.h"
#include "core/viewmodels/account_viewmodel.h"
#include "tests/core/services/backend_person.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;
using namespace korvalen::testing;
using namespace korvalen::parse::test;

namespace {

// A backend address where nothing listens.
const parse::ParseConfig kNowhere{QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:9/"_s)};

struct Screen
{
    Screen(ParseService *parse, SecureStorageService *storage)
        : navigation(&log), notifications(&log), dialogs(&log),
          viewModel({.parse = parse, .storage = storage, .notifications = &notifications, .navigation = &navigation,
                     .dialogs = &dialogs})
    {
    }

    QStringList log;
    RecordingNavigation navigation;
    RecordingNotifications notifications;
    RecordingDialogs dialogs;
    AccountViewModel viewModel;
};

struct SignedOut
{
    SignedOut() : storage(std::make_unique<MemorySecretStore>()), client(&sessions), parse(&storage, &client, kNowhere)
    {
        QCoro::waitFor(parse.initialize());
    }

    SecureStorageService storage;
    parse::MemorySessionStore sessions;
    parse::ParseClient client;
    ParseService parse;
};

Account account(Platform platform, const QString &name)
{
    Account a;
    a.platform = platform;
    a.username = name;
    a.token = u"t-"_s + name;
    return a;
}

QStringList names(const AccountListModel *model)
{
    QStringList list;
    for (const Account &a : model->accounts())
        list << a.username;
    return list;
}

} // namespace

class TestAccountViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountsAreListedAddedAndDeletedAtOnce()
    {
        SignedOut run;
        QVERIFY(QCoro::waitFor(run.storage.saveAccounts({account(Platform::github, u"ada"_s),
                                                         account(Platform::gitlab, u"bob"_s)})));
        Screen screen(&run.parse, &run.storage);
        QCoro::waitFor(screen.viewModel.runInitialize());
        QCOMPARE(screen.viewModel.error(), QString());
        QCOMPARE(names(screen.viewModel.accounts()), (QStringList{u"ada"_s, u"bob"_s}));
        QCOMPARE(screen.viewModel.accounts()->data(screen.viewModel.accounts()->index(1),
                                                   AccountListModel::PlatformNameRole), QVariant(u"GitLab"_s));

        // Nobody signed in: no profile and no usage, but no failure either.
        QVERIFY(!screen.viewModel.hasUser());
        QCOMPARE(screen.viewModel.weeklyTokenUsage(), 0);

        QCoro::waitFor(screen.viewModel.runDeleteAccount(0));
        QCOMPARE(names(screen.viewModel.accounts()), QStringList{u"bob"_s});
        QCOMPARE(QCoro::waitFor(run.storage.getAccounts()).size(), 1);

        // A cancelled add dialog changes nothing; a connected account is read back from the store.
        QCoro::waitFor(screen.viewModel.runAddAccount());
        QCOMPARE(names(screen.viewModel.accounts()), QStringList{u"bob"_s});
        const Account carol = account(Platform::bitbucket, u"carol"_s);
        QVERIFY(QCoro::waitFor(run.storage.saveAccount(carol)));
        screen.dialogs.addedAccount = carol;
        QCoro::waitFor(screen.viewModel.runAddAccount());
        QCOMPARE(names(screen.viewModel.accounts()), (QStringList{u"bob"_s, u"carol"_s}));
        QCOMPARE(screen.log.count(u"add account dialog <none>"_s), 2);
    }

    void aProfileThatCannotBeFetchedShowsTheFailureView()
    {
        SignedOut run;
        QCoro::waitFor(run.sessions.save(
            QJsonObject{{u"objectId"_s, u"u1"_s}, {u"username"_s, u"a@example.com"_s}, {u"sessionToken"_s, u"r:t"_s}}));
        QVERIFY(QCoro::waitFor(run.parse.userLoggedIn()));
        Screen screen(&run.parse, &run.storage);
        QSignalSpy busy(&screen.viewModel, &AccountViewModel::busyChanged);
        QCoro::waitFor(screen.viewModel.runInitialize());
        QVERIFY(!screen.viewModel.error().isEmpty());
        QVERIFY(!screen.viewModel.busy());
        QCOMPARE(busy.count(), 2);
    }

    void profileUsageAndSignOut()
    {
        const auto backend = testBackend();
        KORVALEN_REQUIRE_BACKEND(backend);
        korvalen::test::Person ada(backend->config, u"Ada"_s);
        QVERIFY(ada.signedIn);
        Screen screen(&ada.service, &ada.storage);
        QCoro::waitFor(screen.viewModel.runInitialize());
        QCOMPARE(screen.viewModel.error(), QString());
        QVERIFY(screen.viewModel.hasUser());
        QCOMPARE(screen.viewModel.username(), u"Ada"_s);
        QCOMPARE(screen.viewModel.email(), ada.email.toLower()); // the server keeps addresses in lower case
        QCOMPARE(screen.viewModel.avatarUrl(), QString());
        QCOMPARE(screen.viewModel.weeklyUsageText(), u"0"_s);

        QCoro::waitFor(screen.viewModel.runLogout());
        QCOMPARE(screen.log, (QStringList{u"unsubscribe"_s, u"clear and show /login-view"_s}));
        QVERIFY(ada.service.currentUser().isNull());
    }
};

QTEST_GUILESS_MAIN(TestAccountViewModel)
#include "tst_account_viewmodel.moc"
