import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
// Qt 6.4 gives a module's own QML files only its QML types, not its C++ ones, unless imported.
import Korvalen

ApplicationWindow {
    id: root

    title: "Korvalen"
    width: 1280
    height: 800
    minimumWidth: 800
    minimumHeight: 500
    visible: true

    Universal.theme: Universal.System

    Column {
        anchors.centerIn: parent
        spacing: 8

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Korvalen"
            font.pixelSize: 40
        }

        Label {
            objectName: "serverUrlLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Server: %1").arg(BackendInfo.serverUrl)
            opacity: 0.7
        }
    }
}
