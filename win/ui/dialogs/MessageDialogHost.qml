import QtQuick
import Korvalen

// Shows the message dialogs that view models ask the dialog service for, one dialog each.
Item {
    id: host

    Connections {
        function onMessageDialogRequested(requestId: int, title: string, message: string, buttonText: string) {
            messageDialog.createObject(host, {
                "requestId": requestId,
                "title": title,
                "message": message,
                "buttonText": buttonText
            });
        }

        target: Dialogs
    }

    Component {
        id: messageDialog

        MessageDialog {}
    }
}
