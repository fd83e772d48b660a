import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts

// A text link that runs an action of its screen.
Button {
    id: link

    flat: true
    Layout.alignment: Qt.AlignHCenter

    contentItem: Label {
        text: link.text
        font.family: link.font.family
        font.pixelSize: link.font.pixelSize
        horizontalAlignment: Text.AlignHCenter
        color: link.enabled ? link.Universal.accent : link.Universal.chromeDisabledLowColor
        font.underline: link.hovered && link.enabled
    }
}
