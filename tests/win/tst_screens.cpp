#include "core/services/secret_store.h"
#include "tests/win/account_dialogs_probe.h"
#include "win/app/setup_locator.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

using namespace Qt::Literals::StringLiterals;

// The screens take their services from the registry: in-memory stores, and a backend address
// where nothing listens, since no case here may reach one.
class Setup : public QObject
{
    Q_OBJECT

public:
    Setup()
    {
        // The app's style, so the test sees the same controls.
        QQuickStyle::setStyle(u"Universal"_s);
        korvalen::setupLocator(korvalen::locator,
            {.secretStore = [] { return std::make_unique<korvalen::MemorySecretStore>(); },
                .parseConfig = {
                    QUrl(u"http://127.0.0.1:9/parse/"_s), u"app"_s, u"key"_s, QUrl(u"ws://127.0.0.1:9/"_s)}});
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        qmlRegisterSingletonInstance("AccountDialogsTest", 1, 0, "Probe", &m_accountDialogs);
    }
    // The services go while the application still exists.
    void cleanupTestCase() { korvalen::locator.reset(); }

private:
    korvalen::testing::AccountDialogsProbe m_accountDialogs;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_screens, Setup)
#include "tst_screens.moc"
