import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// Route "/login-view": signing in.
Page {
    id: page

    property string routeName
    readonly property alias viewModel: viewModel

    objectName: "loginView"

    LoginViewModel {
        id: viewModel
    }

    CenteredColumn {
        anchors.fill: parent

        Logo {
            Layout.alignment: Qt.AlignHCenter
        }

        Label {
            Layout.topMargin: 16
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Korvalen"
            font.pixelSize: 28
            font.weight: Font.Bold
        }

        Label {
            Layout.topMargin: 4
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Sign in to continue")
            font.pixelSize: 16
            color: Theme.inactive
        }

        FormField {
            objectName: "emailField"
            Layout.topMargin: 32
            label: qsTr("Email")
            placeholderText: qsTr("Enter your email")
            enabled: !viewModel.busy
            input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextChanged: viewModel.email = text
        }

        FormField {
            objectName: "passwordField"
            Layout.topMargin: 16
            label: qsTr("Password")
            placeholderText: qsTr("Enter your password")
            echoMode: TextInput.Password
            enabled: !viewModel.busy
            onTextChanged: viewModel.password = text
            onAccepted: viewModel.login()
        }

        PrimaryButton {
            objectName: "signInButton"
            Layout.topMargin: 24
            text: qsTr("Sign In")
            busyText: qsTr("Signing in...")
            iconSource: "qrc:/qt/qml/Korvalen/assets/sign-in.svg"
            busy: viewModel.busy
            enabled: !viewModel.busy && viewModel.canLogin
            onClicked: viewModel.login()
        }

        LinkButton {
            objectName: "forgotPasswordLink"
            Layout.topMargin: 12
            text: qsTr("Forgot password?")
            enabled: !viewModel.busy
            onClicked: viewModel.resetPassword()
        }

        LinkButton {
            objectName: "signUpLink"
            text: qsTr("Don't have an account? Sign up")
            enabled: !viewModel.busy
            onClicked: viewModel.navigateToSignup()
        }

        MessageLine {
            objectName: "messageLine"
            Layout.topMargin: 12
            text: viewModel.message
        }
    }
}
