#include "core/services/app_lifecycle.h"
#include "core/services/auth/browser_auth_flow.h"
#include "core/services/auth/github_auth_service.h"
#include "core/services/parse_service.h"
#include "core/services/sidebar_service.h"
#include "core/services/single_instance.h"
#include "core/services/theme_service.h"
#include "core/services/usage_analytics.h"
#include "core/utils/logging.h"
#include "core/viewmodels/async_helpers.h"
#include "win/app/setup_locator.h"

#include <korvalen/build_config.h>

#include <QGuiApplication>
#ifdef Q_OS_WIN
#include <QApplication> // the notification area's messages need the widgets application
#endif
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QScopeGuard>
#include <QUrl>
#ifdef Q_OS_WIN
#include <QDir>
#include <QSettings>
#endif
#include <QtQml/QQmlExtensionPlugin>

#include <cstdlib>

// korvalen_ui is static; this keeps its types and QML files from being dropped at link time.
Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

// Past this the window opens anyway: a silent secret store or backend must not leave the user
// with no window at all. The start-up screen then shows what is missing.
constexpr std::chrono::seconds stepTimeLimit{10};

QCoro::Task<> step(QCoro::Task<> task, QString what)
{
    try {
        if (!co_await awaitWithin(std::move(task), stepTimeLimit)) {
            qCWarning(lcApp) << what << "did not finish in time; going on without it";
        }
    } catch (const std::exception &e) {
        qCWarning(lcApp) << what << "failed:" << e.what();
    }
}

// Services follow the window's state through AppLifecycle, which knows nothing of Qt Gui.
void reportLifecycle(AppLifecycle *lifecycle)
{
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, lifecycle, [lifecycle](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive: lifecycle->setState(AppLifecycle::State::resumed); break;
        case Qt::ApplicationInactive: lifecycle->setState(AppLifecycle::State::inactive); break;
        case Qt::ApplicationHidden: lifecycle->setState(AppLifecycle::State::hidden); break;
        case Qt::ApplicationSuspended: lifecycle->setState(AppLifecycle::State::paused); break;
        }
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, lifecycle,
                     [lifecycle] { lifecycle->setState(AppLifecycle::State::detached); });
}

// Queued analytics events would die with the process: closing the last window sends them
// first, waiting a few seconds at most, and then quits.
QCoro::Task<> flushAndQuit()
{
    try {
        co_await awaitWithin(locator.get<UsageAnalytics>()->flush(), std::chrono::seconds(3));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Sending the last analytics events failed:" << e.what();
    }
    QCoreApplication::quit();
}

// The browser's sign-in callback, handed over by a second start of the program.
void handOver(const QString &message)
{
    const QUrl url(message, QUrl::StrictMode);
    if (url.scheme() == QLatin1StringView(GithubAuthService::callbackScheme)) {
        locator.get<BrowserAuthFlow>()->deliver(url);
    }
}

#ifdef Q_OS_WIN
// The per-user registration of the "korvalen:" scheme, so that the browser's sign-in callback
// starts this program (which then hands it to the running one).
void registerUrlScheme()
{
    QSettings scheme(u"HKEY_CURRENT_USER\\Software\\Classes\\korvalen"_s, QSettings::NativeFormat);
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    scheme.setValue(u"Default"_s, u"URL:Korvalen"_s);
    scheme.setValue(u"URL Protocol"_s, QString());
    scheme.setValue(u"shell/open/command/Default"_s, u"\"%1\" \"%2\""_s.arg(program, u"%1"_s));
}
#endif

QCoro::Task<> startUp(QQmlApplicationEngine *engine)
{
    co_await step(locator.get<ThemeService>()->initialize(), u"Reading the theme"_s);
    co_await step(locator.get<SidebarService>()->initialize(), u"Reading the sidebar state"_s);
    co_await step(locator.get<ParseService>()->initialize(), u"Configuring the backend client"_s);
    co_await step(locator.get<UsageAnalytics>()->initialize(), u"Starting analytics"_s);

    // Qt 6.4 does not search the default module prefix by itself (6.5 does).
    engine->addImportPath(u"qrc:/qt/qml"_s);
    engine->load(QUrl(u"qrc:/qt/qml/Korvalen/QuorvexApp.qml"_s));
    if (engine->rootObjects().isEmpty()) {
        qCCritical(lcApp) << "The main window failed to load";
        // Queued: this may run before the event loop has started.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(EXIT_FAILURE); }, Qt::QueuedConnection);
    }
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    QGuiApplication::setOrganizationName(u"Korvalen"_s);
    QGuiApplication::setApplicationName(u"Korvalen"_s);
    QGuiApplication::setApplicationVersion(QString::fromUtf8(build_config::appVersion));
#ifdef QT_NO_DEBUG
    // A shipped build writes no log records; QT_LOGGING_RULES, read after these, turns them on.
    QLoggingCategory::setFilterRules(u"*=false"_s);
#endif
    QQuickStyle::setStyle(u"Universal"_s);

    // One program per user: a second start (the OS handing over a sign-in callback, say) passes
    // its arguments to the running one and leaves.
    SingleInstance instance;
    if (!instance.listen()) {
        const bool handedOver = SingleInstance::sendToRunning(instance.serverName(), app.arguments().mid(1));
        return handedOver ? EXIT_SUCCESS : EXIT_FAILURE;
    }
#ifdef Q_OS_WIN
    registerUrlScheme();
#endif

    setupLocator();
    // The services go after the window that shows them and before the application object.
    const auto releaseServices = qScopeGuard([] { locator.reset(); });
    QQmlApplicationEngine engine;
    reportLifecycle(locator.get<AppLifecycle>());
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { flushAndQuit(); });
    QObject::connect(&instance, &SingleInstance::messageReceived, &instance, &handOver);

    auto starting = startUp(&engine);
    return QGuiApplication::exec();
}
