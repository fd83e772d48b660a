import QtQuick

// The program's logo, drawn from its vector image at the size asked for.
Image {
    source: "qrc:/qt/qml/Korvalen/assets/logo.svg"
    sourceSize.width: width
    sourceSize.height: height
    width: 80
    height: 80
    fillMode: Image.PreserveAspectFit
    smooth: true
}
