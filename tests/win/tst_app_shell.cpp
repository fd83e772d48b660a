#include "core/services/dialog_service.h"
#include "core/services/navigation_service.h"
#include "core/services/secret_store.h"
#include "core/services/storage_service.h"
#include "core/services/theme_service.h"
#include "win/app/setup_locator.h"

#include <QCoroTask>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

using namespace Qt::Literals::StringLiterals;
using namespace korvalen;

// The window as the app shows it, over in-memory stores and a backend that is never reached.
class TestAppShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startsAtStartupThenSignIn();
    void routesReplacePages();
    void unknownRouteIsRefused();
    void themeSwitchRepaintsTheWindow();
    void messageDialogAnswersWhenClosed();

private:
    [[nodiscard]] QQuickItem *router() const;
    [[nodiscard]] QString currentPage() const;
    [[nodiscard]] QQuickItem *textItem(const QString &text) const;

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

void TestAppShell::initTestCase()
{
    QQuickStyle::setStyle(u"Universal"_s);
    setupLocator(locator,
        {.secretStore = [] { return std::make_unique<MemorySecretStore>(); },
            .parseConfig = {QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:9/"_s)}});
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    m_engine->load(QUrl(u"qrc:/qt/qml/Korvalen/QuorvexApp.qml"_s));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestAppShell::cleanupTestCase()
{
    m_engine.reset();
    locator.reset();
}

QQuickItem *TestAppShell::router() const
{
    return m_window->findChild<QQuickItem *>(u"router"_s);
}

QString TestAppShell::currentPage() const
{
    const auto *page = router()->property("currentItem").value<QQuickItem *>();
    return page ? page->objectName() : QString();
}

QQuickItem *TestAppShell::textItem(const QString &text) const
{
    const auto items = m_window->findChildren<QQuickItem *>();
    const auto it = std::find_if(
        items.begin(), items.end(), [&](QQuickItem *item) { return item->property("text").toString() == text; });
    return it == items.end() ? nullptr : *it;
}

void TestAppShell::startsAtStartupThenSignIn()
{
    QCOMPARE(m_window->title(), u"Korvalen"_s);
    QCOMPARE(currentPage(), u"startupView"_s);
    // Nothing stored: the sign-in screen replaces the start-up screen.
    QTRY_COMPARE(currentPage(), u"loginView"_s);
    QCOMPARE(router()->property("depth").toInt(), 1);
}

void TestAppShell::routesReplacePages()
{
    auto *navigation = locator.get<NavigationService>();
    navigation->replace(routes::signup.toString());
    QTRY_COMPARE(currentPage(), u"signupView"_s);
    QCOMPARE(router()->property("depth").toInt(), 1);

    navigation->replace(routes::login.toString());
    QTRY_COMPARE(currentPage(), u"loginView"_s);
    QCOMPARE(router()->property("depth").toInt(), 1);

    // Only later screens push pages; a stack of two stands in for them.
    QQmlExpression push(qmlContext(router()), router(), u"router.push(router.pageFor(\"/signup-view\"))"_s);
    push.evaluate();
    QVERIFY2(!push.hasError(), qPrintable(push.error().toString()));
    QTRY_COMPARE(router()->property("depth").toInt(), 2);
    navigation->clearStackAndShow(routes::login.toString());
    QTRY_COMPARE(router()->property("depth").toInt(), 1);
    QTRY_COMPARE(currentPage(), u"loginView"_s);
}

void TestAppShell::unknownRouteIsRefused()
{
    const QString before = currentPage();
    QTest::ignoreMessage(QtWarningMsg, "No such route: \"/nowhere\"");
    locator.get<NavigationService>()->replace(u"/nowhere"_s);
    QCOMPARE(currentPage(), before);
}

void TestAppShell::themeSwitchRepaintsTheWindow()
{
    auto *theme = locator.get<ThemeService>();
    QCOMPARE(m_window->color(), QColor(u"#FFFFFF"_s));

    QQuickItem *title = textItem(u"Korvalen"_s);
    QQuickItem *subtitle = textItem(u"Sign in to continue"_s);
    QVERIFY(title && subtitle);
    QCOMPARE(title->property("color").value<QColor>(), QColor(Qt::black));
    QCOMPARE(subtitle->property("color").value<QColor>(), QColor(u"#5C5C5C"_s));

    QCoro::waitFor(theme->setDarkMode(true));
    QCOMPARE(m_window->color(), QColor(u"#0D1117"_s));
    QCOMPARE(title->property("color").value<QColor>(), QColor(Qt::white));
    QCOMPARE(subtitle->property("color").value<QColor>(), QColor(u"#8B949E"_s));
    QCOMPARE(QCoro::waitFor(locator.get<StorageService>()->getString(u"app_theme_mode"_s)), std::optional(u"dark"_s));

    QCoro::waitFor(theme->setDarkMode(false));
    QCOMPARE(m_window->color(), QColor(u"#FFFFFF"_s));
    QCOMPARE(subtitle->property("color").value<QColor>(), QColor(u"#5C5C5C"_s));
}

void TestAppShell::messageDialogAnswersWhenClosed()
{
    bool answered = false;
    auto show = [](DialogService *dialogs, bool *answered) -> QCoro::Task<> {
        co_await dialogs->showMessageDialog(u"Account Created"_s, u"Check your mail."_s, u"Ok"_s);
        *answered = true;
    };
    auto task = show(locator.get<DialogService>(), &answered);

    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<QObject *>(u"messageDialog"_s)) && dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), u"Account Created"_s);
    auto *button = m_window->findChild<QQuickItem *>(u"messageDialogButton"_s);
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), u"Ok"_s);
    QVERIFY(!answered);

    QTest::mouseClick(
        m_window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!m_window->findChild<QObject *>(u"messageDialog"_s));
}

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
