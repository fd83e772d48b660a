import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Korvalen

// The account page: hosting accounts on this computer, the backend profile, this week's usage.
Page {
    id: page

    objectName: "accountView"
    title: qsTr("Accounts")

    AccountViewModel {
        id: viewModel
    }

    Component.onCompleted: viewModel.initialize()

    header: Label {
        text: page.title
        font.pixelSize: 28
        font.weight: Font.DemiBold
        leftPadding: 24
        topPadding: 16
        bottomPadding: 8
    }

    BusyIndicator {
        objectName: "busyRing"
        anchors.centerIn: parent
        running: viewModel.busy
        visible: running
    }

    ColumnLayout {
        objectName: "failureView"
        anchors.centerIn: parent
        visible: !viewModel.busy && viewModel.error !== ""
        spacing: 12

        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/qt/qml/Korvalen/assets/error.svg"
            sourceSize: Qt.size(48, 48)
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Failed to load profile")
            color: Theme.error
            font.pixelSize: 18
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Retry")
            onClicked: viewModel.initialize()
        }
    }

    ScrollView {
        anchors.fill: parent
        visible: !viewModel.busy && viewModel.error === ""
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 16

            Card {
                objectName: "gitAccountsCard"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 8

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    RowLayout {
                        Image {
                            source: "qrc:/qt/qml/Korvalen/assets/git-accounts.svg"
                            sourceSize: Qt.size(20, 20)
                        }
                        Label {
                            text: qsTr("Git Accounts")
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "addAccountButton"
                            icon.source: "qrc:/qt/qml/Korvalen/assets/add.svg"
                            icon.color: palette.buttonText
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Add Account")
                            onClicked: viewModel.addAccount()
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 180

                        Label {
                            objectName: "noAccountsLabel"
                            anchors.centerIn: parent
                            visible: viewModel.accounts.count === 0
                            text: qsTr("No accounts configured")
                            color: Theme.inactive
                        }

                        ListView {
                            objectName: "accountList"
                            anchors.fill: parent
                            clip: true
                            visible: viewModel.accounts.count > 0
                            model: viewModel.accounts
                            ScrollBar.vertical: ScrollBar {}

                            delegate: ItemDelegate {
                                id: accountRow

                                required property int index
                                required property string username
                                required property string platformName
                                required property string avatarUrl

                                width: ListView.view.width
                                hoverEnabled: true

                                contentItem: RowLayout {
                                    spacing: 12

                                    Avatar {
                                        radius: 16
                                        source: accountRow.avatarUrl
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 0
                                        Label {
                                            Layout.fillWidth: true
                                            text: accountRow.username
                                            elide: Text.ElideRight
                                            font.weight: Font.DemiBold
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: accountRow.platformName
                                            color: Theme.inactive
                                            font.pixelSize: 12
                                        }
                                    }
                                    ToolButton {
                                        objectName: "deleteAccountButton"
                                        icon.source: "qrc:/qt/qml/Korvalen/assets/delete.svg"
                                        icon.color: Theme.error
                                        ToolTip.visible: hovered
                                        ToolTip.text: qsTr("Delete")
                                        onClicked: deleteConfirmation.ask(accountRow.index, accountRow.username)
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Card {
                objectName: "profileCard"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 12

                    RowLayout {
                        Label {
                            text: qsTr("Korvalen Account")
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            Layout.fillWidth: true
                        }
                        Button {
                            objectName: "editProfileButton"
                            visible: viewModel.hasUser
                            text: qsTr("Edit Profile...")
                            onClicked: editProfile.open()
                        }
                        Button {
                            id: signOutButton

                            objectName: "signOutButton"
                            visible: viewModel.hasUser
                            enabled: !viewModel.busy
                            text: qsTr("Sign Out")
                            icon.source: "qrc:/qt/qml/Korvalen/assets/sign-out.svg"
                            icon.color: Theme.error
                            Universal.foreground: Theme.error
                            onClicked: viewModel.logout()
                        }
                    }

                    Label {
                        objectName: "noUserLabel"
                        visible: !viewModel.hasUser
                        text: qsTr("No user data")
                        color: Theme.inactive
                    }

                    RowLayout {
                        visible: viewModel.hasUser
                        spacing: 12

                        Avatar {
                            objectName: "profilePicture"
                            radius: 24
                            source: viewModel.avatarUrl
                        }
                        ColumnLayout {
                            spacing: 2
                            Label {
                                objectName: "displayNameLabel"
                                text: viewModel.username
                                font.weight: Font.Bold
                                font.pixelSize: 16
                            }
                            Label {
                                objectName: "emailLabel"
                                visible: viewModel.email !== ""
                                text: viewModel.email
                                color: Theme.inactive
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }

            Card {
                objectName: "usageCard"
                visible: viewModel.hasUser
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 24

                RowLayout {
                    anchors.fill: parent

                    Label {
                        text: qsTr("Weekly Usage")
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "weeklyUsageLabel"
                        text: viewModel.weeklyUsageText
                        font.pixelSize: 18
                    }
                }
            }
        }
    }

    Dialog {
        id: deleteConfirmation

        property int row: -1
        property string username

        function ask(row: int, username: string) {
            deleteConfirmation.row = row;
            deleteConfirmation.username = username;
            open();
        }

        objectName: "deleteAccountDialog"
        title: qsTr("Delete Account")
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(368, parent.width - 48)
        modal: true

        contentItem: Label {
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to delete %1?").arg(deleteConfirmation.username)
        }

        footer: DialogButtonBox {
            Button {
                objectName: "cancelDeleteButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmDeleteButton"
                text: qsTr("Delete")
                Universal.foreground: Theme.error
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }

        onAccepted: viewModel.deleteAccount(row)
    }

    EditProfileDialog {
        id: editProfile

        avatarUrl: viewModel.avatarUrl
        displayName: viewModel.username
        onSaved: viewModel.loadUser()
    }
}
