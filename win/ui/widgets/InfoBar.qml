import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Korvalen

// An error shown in place: a title, what went wrong, and optionally one action to recover.
Pane {
    id: bar

    property string title
    property string message
    property string actionText

    signal actionTriggered

    padding: 12

    background: Rectangle {
        radius: 4
        color: Theme.dark ? "#442726" : "#FDE7E9"
        border.color: Qt.alpha(Theme.error, 0.4)
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            implicitWidth: 16
            implicitHeight: 16
            radius: 8
            color: Theme.error

            Label {
                anchors.centerIn: parent
                text: "!"
                font.bold: true
                font.pixelSize: 12
                color: Theme.dark ? "#000000" : "#FFFFFF"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Label {
                Layout.fillWidth: true
                text: bar.title
                font.bold: true
                wrapMode: Text.Wrap
                visible: text.length > 0
            }

            Label {
                objectName: "infoBarMessage"
                Layout.fillWidth: true
                text: bar.message
                wrapMode: Text.Wrap
            }
        }

        Button {
            objectName: "infoBarAction"
            Layout.alignment: Qt.AlignVCenter
            visible: bar.actionText.length > 0
            text: bar.actionText
            onClicked: bar.actionTriggered()
        }
    }
}
