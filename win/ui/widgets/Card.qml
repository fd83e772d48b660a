import QtQuick
import QtQuick.Controls
import Korvalen

// A rounded panel that groups one topic of a page.
Pane {
    padding: 16

    background: Rectangle {
        color: Theme.card
        radius: 6
        border.color: Theme.inactiveBackground
    }
}
