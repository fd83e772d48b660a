import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Korvalen

// A labelled text box.
ColumnLayout {
    id: field

    property alias label: caption.text
    property alias placeholderText: input.placeholderText
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias input: input

    signal accepted

    spacing: 6
    Layout.fillWidth: true

    Label {
        id: caption

        Layout.fillWidth: true
    }

    TextField {
        id: input

        Layout.fillWidth: true
        selectByMouse: true
        // The style turns a focused box light; with our own page colour that leaves dark text
        // on a dark box, so the box keeps the window's theme and takes the card colour.
        Universal.theme: Theme.dark ? Universal.Dark : Universal.Light
        Universal.background: Theme.card
        onAccepted: field.accepted()
    }
}
