#include "core/utils/logging.h"

#include <korvalen/build_config.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdlib>

// korvalen_ui is static; this keeps its types and QML files from being dropped at link time.
Q_IMPORT_QML_PLUGIN(KorvalenPlugin)

int main(int argc, char *argv[])
{
    using namespace Qt::Literals::StringLiterals;

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(u"Korvalen"_s);
    QGuiApplication::setApplicationName(u"Korvalen"_s);
    QGuiApplication::setApplicationVersion(QString::fromUtf8(korvalen::build_config::appVersion));
    QQuickStyle::setStyle(u"Universal"_s);

    QQmlApplicationEngine engine;
    // Qt 6.4 does not search the default module prefix by itself (6.5 does).
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Korvalen/Main.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        qCCritical(korvalen::lcApp) << "Main window failed to load";
        return EXIT_FAILURE;
    }
    return QGuiApplication::exec();
}
