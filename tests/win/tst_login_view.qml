import QtQuick
import QtTest
import Korvalen

TestCase {
    id: testCase

    name: "LoginView"
    when: windowShown
    width: 800
    height: 700

    Component {
        id: loginView

        LoginView {
            width: 800
            height: 700
        }
    }

    SignalSpy {
        id: busySpy

        signalName: "busyChanged"
    }

    function createView() {
        const view = createTemporaryObject(loginView, testCase.Window.contentItem);
        verify(view, "LoginView did not load");
        busySpy.clear();
        busySpy.target = view.viewModel;
        return view;
    }

    function field(view, name) {
        const found = findChild(view, name);
        verify(found, "no " + name);
        return found;
    }

    function test_signInNeedsBothBoxes_data() {
        return [
            { tag: "both empty", email: "", password: "", enabled: false },
            { tag: "email only", email: "ada@example.com", password: "", enabled: false },
            { tag: "password only", email: "", password: "Sunrise42", enabled: false },
            { tag: "both", email: "ada@example.com", password: "Sunrise42", enabled: true }
        ];
    }

    function test_signInNeedsBothBoxes(data) {
        const view = createView();
        const button = field(view, "signInButton");
        field(view, "emailField").text = data.email;
        field(view, "passwordField").text = data.password;
        compare(view.viewModel.email, data.email);
        compare(button.enabled, data.enabled);
        compare(button.text, "Sign In");
    }

    function test_enterWithAnEmptyBoxDoesNothing_data() {
        return [
            { tag: "both empty", email: "" },
            { tag: "email empty", email: "", password: "Sunrise42" },
            { tag: "password empty", email: "ada@example.com" }
        ];
    }

    function test_enterWithAnEmptyBoxDoesNothing(data) {
        const view = createView();
        field(view, "emailField").text = data.email;
        const password = field(view, "passwordField");
        password.text = data.password ?? "";
        password.input.forceActiveFocus();
        verify(password.input.activeFocus);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Enter);
        compare(busySpy.count, 0);
        compare(view.viewModel.message, "");
        compare(field(view, "messageLine").text, "");
    }

    // The other side of the case above: with both boxes filled, Enter does sign in. Nothing
    // listens at the test's backend address, so the sign-in is refused.
    function test_enterWithBothBoxesSignsIn() {
        const view = createView();
        field(view, "emailField").text = "ada@example.com";
        const password = field(view, "passwordField");
        password.text = "Sunrise42";
        password.input.forceActiveFocus();
        keyClick(Qt.Key_Return);
        verify(busySpy.count > 0);
        tryCompare(view.viewModel, "message", "Invalid email or password", 30000);
        compare(view.viewModel.busy, false);
    }

    function test_forgotPasswordWithEmptyBox() {
        const view = createView();
        const link = field(view, "forgotPasswordLink");
        mouseClick(link);
        compare(view.viewModel.message, "Please enter your email address");
        compare(busySpy.count, 0);
        compare(field(view, "messageLine").text, "Please enter your email address");
    }
}
