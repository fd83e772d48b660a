import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// Route "/home-view": who is signed in, the notification bell and the account page.
Page {
    id: page

    property string routeName

    objectName: "homeView"

    HomeViewModel {
        id: viewModel
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8

            Label {
                text: "Korvalen"
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }

            NotificationBell {
                id: bell
            }

            ToolButton {
                id: accountsButton

                objectName: "accountsButton"
                text: qsTr("Accounts")
                icon.source: "qrc:/qt/qml/Korvalen/assets/person.svg"
                icon.color: palette.buttonText
                checkable: true
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: accountsButton.checked ? 1 : 0

        CenteredColumn {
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

        // Made when first shown, so its data is read then.
        Loader {
            objectName: "accountPage"
            active: accountsButton.checked
            source: "qrc:/qt/qml/Korvalen/views/account/AccountView.qml"
        }
    }
}
