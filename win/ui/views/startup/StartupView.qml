import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// Route "/": the logo and a progress ring while the stored session is restored; what failed,
// with "Retry", when the start-up could not finish.
Page {
    id: page

    property string routeName

    objectName: "startupView"

    StartupViewModel {
        id: viewModel
    }

    CenteredColumn {
        anchors.fill: parent

        Logo {
            Layout.alignment: Qt.AlignHCenter
        }

        Label {
            Layout.topMargin: 24
            Layout.alignment: Qt.AlignHCenter
            text: "Korvalen"
            font.pixelSize: 28
            font.weight: Font.Bold
        }

        BusyIndicator {
            id: progress

            objectName: "startupProgress"
            Layout.topMargin: 40
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
        }

        InfoBar {
            id: failure

            objectName: "startupFailure"
            Layout.topMargin: 40
            Layout.fillWidth: true
            title: qsTr("Korvalen could not start")
            message: viewModel.error
            actionText: qsTr("Retry")
            onActionTriggered: viewModel.runStartupLogic()
        }
    }

    states: [
        State {
            name: "starting"
            when: viewModel.error.length === 0

            PropertyChanges {
                target: progress
                running: true
                visible: true
            }
            PropertyChanges {
                target: failure
                visible: false
            }
        },
        State {
            name: "failed"
            when: viewModel.error.length > 0

            PropertyChanges {
                target: progress
                running: false
                visible: false
            }
            PropertyChanges {
                target: failure
                visible: true
            }
        }
    ]

    Component.onCompleted: viewModel.runStartupLogic()
}
