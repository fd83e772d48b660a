import QtQuick
import QtQuick.Controls
import Korvalen

// The four top-level routes and the page stack behind the navigation service. It starts at
// "/"; every move replaces pages, so going back never returns to the start-up screen.
StackView {
    id: stack

    function pageFor(route: string): Component {
        switch (route) {
        case "/":
            return startupPage;
        case "/login-view":
            return loginPage;
        case "/signup-view":
            return signupPage;
        case "/home-view":
            return homePage;
        }
        return null;
    }

    initialItem: startupPage

    Connections {
        function onReplaceRequested(route: string) {
            stack.replace(stack.pageFor(route));
        }

        function onClearStackAndShowRequested(route: string) {
            // A null target replaces every page on the stack.
            stack.replace(null, stack.pageFor(route));
        }

        target: Navigation
    }

    Component {
        id: startupPage

        StartupView {
            routeName: "/"
        }
    }

    Component {
        id: loginPage

        LoginView {
            routeName: "/login-view"
        }
    }

    Component {
        id: signupPage

        SignupView {
            routeName: "/signup-view"
        }
    }

    Component {
        id: homePage

        HomeView {
            routeName: "/home-view"
        }
    }
}
