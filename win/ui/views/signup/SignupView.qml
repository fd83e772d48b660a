import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// Route "/signup-view": creating an account.
Page {
    id: page

    property string routeName
    readonly property alias viewModel: viewModel

    objectName: "signupView"

    SignupViewModel {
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
            text: qsTr("Create your account")
            font.pixelSize: 16
            color: Theme.inactive
        }

        FormField {
            objectName: "displayNameField"
            Layout.topMargin: 32
            label: qsTr("Display Name")
            placeholderText: qsTr("Enter your display name")
            enabled: !viewModel.busy
            onTextChanged: viewModel.displayName = text
        }

        FormField {
            objectName: "emailField"
            Layout.topMargin: 16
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
        }

        FormField {
            objectName: "confirmPasswordField"
            Layout.topMargin: 16
            label: qsTr("Confirm Password")
            placeholderText: qsTr("Confirm your password")
            echoMode: TextInput.Password
            enabled: !viewModel.busy
            onTextChanged: viewModel.confirmPassword = text
            onAccepted: viewModel.signup()
        }

        Label {
            Layout.topMargin: 8
            Layout.fillWidth: true
            text: qsTr("Password must be at least 8 characters and contain an uppercase letter, a lowercase letter, and a digit.")
            font.pixelSize: 12
            color: Theme.inactive
            wrapMode: Text.Wrap
        }

        PrimaryButton {
            objectName: "createAccountButton"
            Layout.topMargin: 24
            text: qsTr("Create Account")
            busyText: qsTr("Creating Account...")
            iconSource: "qrc:/qt/qml/Korvalen/assets/person-add.svg"
            busy: viewModel.busy
            enabled: !viewModel.busy && viewModel.canSignup
            onClicked: viewModel.signup()
        }

        LinkButton {
            objectName: "logInLink"
            Layout.topMargin: 12
            text: qsTr("Already have an account? Log in")
            enabled: !viewModel.busy
            onClicked: viewModel.navigateToLogin()
        }

        MessageLine {
            objectName: "messageLine"
            Layout.topMargin: 12
            text: viewModel.message
        }
    }
}
