import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Korvalen

// The screen's main action: an icon and a text, or a small progress ring and `busyText` while
// the action runs.
Button {
    id: button

    property bool busy: false
    property string busyText
    property url iconSource

    readonly property color textColor: !enabled ? Universal.chromeDisabledLowColor : Theme.textOnAccent

    highlighted: true
    Layout.fillWidth: true

    contentItem: RowLayout {
        spacing: 8

        // The two fillers keep the icon and the text together in the middle.
        Item {
            Layout.fillWidth: true
        }

        BusyIndicator {
            visible: button.busy
            running: button.busy
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Universal.foreground: button.textColor
        }

        IconImage {
            visible: !button.busy && String(button.iconSource) !== ""
            source: button.iconSource
            sourceSize.width: 16
            sourceSize.height: 16
            color: button.textColor
        }

        Label {
            text: button.busy ? button.busyText : button.text
            color: button.textColor
            font: button.font
        }

        Item {
            Layout.fillWidth: true
        }
    }
}
