import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// A screen's message line: centred, in the error colour. It keeps a line's height while
// empty, so that a message does not move the controls above it.
Label {
    color: Theme.error
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    Layout.fillWidth: true
}
