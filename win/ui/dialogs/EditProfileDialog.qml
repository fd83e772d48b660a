import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Korvalen

// The profile editor: picture and display name of the signed-in user.
Dialog {
    id: dialog

    property string avatarUrl
    property string displayName

    signal saved

    objectName: "editProfileDialog"
    title: qsTr("Edit Profile")
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(368, parent.width - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape

    EditProfileViewModel {
        id: viewModel

        onSaved: {
            dialog.close();
            dialog.saved();
        }
    }

    FileDialog {
        id: picker

        title: qsTr("Choose a picture")
        nameFilters: [qsTr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"), qsTr("All files (*)")]
        onAccepted: viewModel.pickImage(selectedFile)
    }

    onAboutToShow: viewModel.begin(avatarUrl, displayName)

    contentItem: ColumnLayout {
        spacing: 12

        Avatar {
            objectName: "pictureButton"
            Layout.alignment: Qt.AlignHCenter
            radius: 48
            source: viewModel.shownPicture

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: picker.open()
            }
        }

        LinkButton {
            objectName: "changeAvatarLink"
            text: qsTr("Change Avatar")
            onClicked: picker.open()
        }

        FormField {
            objectName: "displayNameField"
            label: qsTr("Display Name")
            placeholderText: qsTr("Enter display name")
            text: viewModel.displayName
            onTextChanged: viewModel.displayName = text
            onAccepted: viewModel.save()
        }

        MessageLine {
            objectName: "errorLine"
            visible: text !== ""
            horizontalAlignment: Text.AlignLeft
            text: viewModel.error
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
            objectName: "saveButton"
            text: qsTr("Save")
            Layout.fillWidth: false
            Layout.preferredWidth: 120
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            busy: viewModel.saving
            enabled: !viewModel.saving
            onClicked: viewModel.save()
        }
    }
}
