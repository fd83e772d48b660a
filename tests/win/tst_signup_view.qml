import QtQuick
import QtTest
import Korvalen

TestCase {
    id: testCase

    name: "SignupView"
    when: windowShown
    width: 800
    height: 900

    Component {
        id: signupView

        SignupView {
            width: 800
            height: 900
        }
    }

    SignalSpy {
        id: busySpy

        signalName: "busyChanged"
    }

    function field(view, name) {
        const found = findChild(view, name);
        verify(found, "no " + name);
        return found;
    }

    // Every row would break a rule or a match, so nothing is ever sent.
    function test_checksBeforeSending_data() {
        return [
            { tag: "mismatch", password: "Sunrise42", confirm: "Sunrise43", message: "Passwords do not match" },
            { tag: "mismatch before a rule", password: "abc", confirm: "abd", message: "Passwords do not match" },
            { tag: "short", password: "Sun4", confirm: "Sun4", message: "Password must be at least 8 characters" },
            { tag: "short, lacking all else", password: "aaaaaaa", confirm: "aaaaaaa", message: "Password must be at least 8 characters" },
            { tag: "no uppercase", password: "sunrise42", confirm: "sunrise42", message: "Password must contain at least one uppercase letter" },
            { tag: "no lowercase", password: "SUNRISE42", confirm: "SUNRISE42", message: "Password must contain at least one lowercase letter" },
            { tag: "no digit", password: "SunriseSun", confirm: "SunriseSun", message: "Password must contain at least one digit" }
        ];
    }

    function test_checksBeforeSending(data) {
        const view = createTemporaryObject(signupView, testCase.Window.contentItem);
        verify(view, "SignupView did not load");
        busySpy.target = view.viewModel;
        busySpy.clear();

        field(view, "displayNameField").text = "Ada";
        field(view, "emailField").text = "ada@example.com";
        field(view, "passwordField").text = data.password;
        field(view, "confirmPasswordField").text = data.confirm;
        const button = field(view, "createAccountButton");
        verify(button.enabled);
        mouseClick(button);

        compare(view.viewModel.message, data.message);
        compare(field(view, "messageLine").text, data.message);
        compare(busySpy.count, 0);
        // What was typed stays.
        compare(field(view, "passwordField").text, data.password);
    }

    function test_createAccountNeedsEveryBox() {
        const view = createTemporaryObject(signupView, testCase.Window.contentItem);
        const button = field(view, "createAccountButton");
        const names = ["displayNameField", "emailField", "passwordField", "confirmPasswordField"];
        for (const name of names) {
            verify(!button.enabled, "enabled before " + name + " was filled");
            field(view, name).text = "x";
        }
        verify(button.enabled);
    }
}
