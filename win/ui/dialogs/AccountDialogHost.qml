import QtQuick
import Korvalen

// Shows the account dialogs that view models ask the dialog service for.
Item {
    id: host

    Connections {
        function onAddAccountDialogRequested(requestId: int, viewModel: AddAccountViewModel) {
            addAccountDialog.createObject(host, {
                "requestId": requestId,
                "viewModel": viewModel
            });
        }

        function onUpdateTokenDialogRequested(requestId: int, viewModel: UpdateTokenViewModel) {
            updateTokenDialog.createObject(host, {
                "requestId": requestId,
                "viewModel": viewModel
            });
        }

        target: Dialogs
    }

    Component {
        id: addAccountDialog

        AddAccountDialog {}
    }

    Component {
        id: updateTokenDialog

        UpdateTokenDialog {}
    }
}
