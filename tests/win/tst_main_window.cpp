#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup()
    {
        // The app's style, so the test sees the same controls.
        QQuickStyle::setStyle(QStringLiteral("Universal"));
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_main_window, Setup)
#include "tst_main_window.moc"
