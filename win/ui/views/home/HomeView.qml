import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// Route "/home-view": for now who is signed in, and signing out.
Page {
    id: page

    property string routeName

    objectName: "homeView"

    HomeViewModel {
        id: viewModel
    }

    CenteredColumn {
        anchors.fill: parent

        Logo {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
        }

        Label {
            objectName: "userNameLabel"
            Layout.topMargin: 16
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: viewModel.userName
            font.pixelSize: 28
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }

        Button {
            objectName: "signOutButton"
            Layout.topMargin: 32
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Sign Out")
            icon.source: "qrc:/qt/qml/Korvalen/assets/sign-out.svg"
            enabled: !viewModel.busy
            onClicked: viewModel.signOut()
        }
    }
}
