import QtQuick
import QtQuick.Controls
import Korvalen

// A modal message with one button; however it is closed, the dialog service hears of it.
Dialog {
    id: dialog

    required property int requestId
    required property string message
    required property string buttonText

    objectName: "messageDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent.width - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape

    contentItem: Label {
        text: dialog.message
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        PrimaryButton {
            id: button

            objectName: "messageDialogButton"
            text: dialog.buttonText
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            // A button takes only Space; Enter confirms a message too.
            Keys.onReturnPressed: dialog.accept()
            Keys.onEnterPressed: dialog.accept()
        }
    }

    onClosed: {
        Dialogs.close(requestId);
        destroy();
    }

    onOpened: button.forceActiveFocus()
    Component.onCompleted: open()
}
