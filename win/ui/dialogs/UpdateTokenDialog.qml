import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// A new API token for a Bitbucket account whose token no longer works.
Dialog {
    id: dialog

    required property int requestId
    required property UpdateTokenViewModel viewModel

    objectName: "updateTokenDialog"
    title: qsTr("Update API Token")
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(368, parent.width - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("Your API token has expired or is invalid. Please enter a new token to continue.")
        }

        FormField {
            objectName: "emailField"
            label: qsTr("Email")
            text: dialog.viewModel.email
            input.readOnly: true
        }

        FormField {
            id: tokenField

            objectName: "tokenField"
            label: qsTr("New API Token")
            placeholderText: qsTr("Enter new API token")
            echoMode: TextInput.Password
            text: dialog.viewModel.token
            onTextChanged: dialog.viewModel.token = text
            onAccepted: dialog.viewModel.submit()
        }

        Label {
            text: qsTr("Required scopes:")
        }

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "read:pullrequest, read:repository, read:user"
            // The program's code face: the first of these that is installed.
            font.family: ["Consolas", "Courier New", "Monaco"].find(f => Qt.fontFamilies().includes(f)) ?? "monospace"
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
            objectName: "updateButton"
            text: qsTr("Update")
            Layout.fillWidth: false
            Layout.preferredWidth: 120
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            busy: dialog.viewModel.busy
            enabled: !dialog.viewModel.busy
            onClicked: dialog.viewModel.submit()
        }
    }

    Connections {
        function onFinished() {
            dialog.accept();
        }

        target: dialog.viewModel
    }

    onRejected: viewModel.cancel()
    onOpened: tokenField.input.forceActiveFocus()
    onClosed: destroy()
    // Only once the dialog has gone may the dialog service release the view model.
    Component.onDestruction: Dialogs.close(requestId)

    Component.onCompleted: open()
}
