import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
// Qt 6.4 gives a module's own QML files only its QML types, not its C++ ones, unless imported.
import Korvalen

// The root of the program: one window whose theme follows ThemeService and whose pages come
// from the route table.
ApplicationWindow {
    id: root

    title: "Korvalen"
    width: 1280
    height: 800
    minimumWidth: 800
    minimumHeight: 500
    visible: true

    Universal.theme: Theme.dark ? Universal.Dark : Universal.Light
    Universal.accent: Theme.accent
    Universal.background: Theme.background
    color: Theme.background

    AppRouter {
        id: router

        objectName: "router"
        anchors.fill: parent
    }

    MessageDialogHost {}

    AccountDialogHost {}
}
