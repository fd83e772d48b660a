import QtQuick
import QtQuick.Controls
import Korvalen

// A picture in a circle, or the placeholder person icon when there is none.
Item {
    id: avatar

    property url source
    property real radius: 16
    readonly property bool hasPicture: picture.status === Image.Ready

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    Rectangle {
        anchors.fill: parent
        radius: avatar.radius
        color: Theme.inactiveBackground
        visible: !avatar.hasPicture
    }

    Image {
        objectName: "placeholderIcon"
        anchors.centerIn: parent
        width: avatar.radius
        height: avatar.radius
        source: "qrc:/qt/qml/Korvalen/assets/person.svg"
        sourceSize: Qt.size(width, height)
        visible: !avatar.hasPicture
        opacity: 0.6
    }

    // Loads the picture; the canvas draws it clipped to the circle (Qt 6.4 has no mask effect).
    Image {
        id: picture

        source: avatar.source
        visible: false
        asynchronous: true
        onStatusChanged: circle.requestPaint()
    }

    Canvas {
        id: circle

        anchors.fill: parent
        visible: avatar.hasPicture
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (!avatar.hasPicture)
                return;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI);
            ctx.closePath();
            ctx.clip();
            ctx.drawImage(picture, 0, 0, width, height);
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }
}
