import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// Connects a hosting account. The view model does the work; closing the dialog in any way other
// than a saved account cancels it.
Dialog {
    id: dialog

    required property int requestId
    required property AddAccountViewModel viewModel

    objectName: "addAccountDialog"
    title: qsTr("Add Account")
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(368, parent.width - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            text: qsTr("Platform")
        }

        ComboBox {
            objectName: "platformBox"
            Layout.fillWidth: true
            model: ["GitHub", "Bitbucket", "GitLab"]
            currentIndex: dialog.viewModel.platform
            onActivated: index => dialog.viewModel.platform = index
        }

        // GitHub: the username the browser sign-in suggests.
        FormField {
            objectName: "usernameField"
            visible: dialog.viewModel.platform === 0
            label: qsTr("Username")
            placeholderText: qsTr("Enter username")
            text: dialog.viewModel.identity
            onTextChanged: dialog.viewModel.identity = text
            onAccepted: dialog.viewModel.authenticate()
        }

        ColumnLayout {
            objectName: "bitbucketFields"
            visible: dialog.viewModel.platform === 1
            spacing: 12
            Layout.fillWidth: true

            FormField {
                objectName: "emailField"
                label: qsTr("Email")
                placeholderText: qsTr("Enter email")
                text: dialog.viewModel.identity
                input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onTextChanged: dialog.viewModel.identity = text
            }

            FormField {
                objectName: "apiTokenField"
                label: qsTr("API Token")
                placeholderText: qsTr("Enter API token")
                echoMode: TextInput.Password
                text: dialog.viewModel.token
                onTextChanged: dialog.viewModel.token = text
                onAccepted: dialog.viewModel.authenticate()
            }

            Label {
                objectName: "bitbucketHelp"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.inactive
                text: qsTr("Bitbucket API tokens need the following scopes:\n  read:pullrequest:bitbucket\n  read:repository:bitbucket\n  read:user:bitbucket")
            }

            LinkButton {
                objectName: "bitbucketTokenLink"
                Layout.alignment: Qt.AlignLeft
                text: qsTr("Create and manage API tokens")
                onClicked: dialog.viewModel.openBitbucketTokenPage()
            }
        }

        ColumnLayout {
            objectName: "gitlabFields"
            visible: dialog.viewModel.platform === 2
            spacing: 12
            Layout.fillWidth: true

            FormField {
                objectName: "gitlabTokenField"
                label: qsTr("Personal Access Token")
                placeholderText: qsTr("Enter personal access token")
                echoMode: TextInput.Password
                text: dialog.viewModel.token
                onTextChanged: dialog.viewModel.token = text
                onAccepted: dialog.viewModel.authenticate()
            }

            Label {
                objectName: "gitlabHelp"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.inactive
                text: qsTr("Click \"Generate token → Legacy token\" and\nselect the following scopes:\n  read_user\n  read_api")
            }

            LinkButton {
                objectName: "gitlabTokenLink"
                Layout.alignment: Qt.AlignLeft
                text: qsTr("Create a personal access token")
                onClicked: dialog.viewModel.openGitlabTokenPage()
            }
        }

        MessageLine {
            objectName: "errorLine"
            visible: text !== ""
            horizontalAlignment: Text.AlignLeft
            text: dialog.viewModel.error
        }
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }

        Button {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            Layout.bottomMargin: 12
            onClicked: dialog.reject()
        }

        PrimaryButton {
            objectName: "authenticateButton"
            text: qsTr("Authenticate")
            Layout.fillWidth: false
            Layout.preferredWidth: 140
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            busy: dialog.viewModel.busy
            enabled: !dialog.viewModel.busy
            onClicked: dialog.viewModel.authenticate()
        }
    }

    Connections {
        function onFinished() {
            dialog.accept();
        }

        target: dialog.viewModel
    }

    onRejected: viewModel.cancel()
    onClosed: destroy()
    // Only once the dialog has gone may the dialog service release the view model.
    Component.onDestruction: Dialogs.close(requestId)

    Component.onCompleted: open()
}
