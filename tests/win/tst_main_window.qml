import QtQuick
import QtTest
import Korvalen

TestCase {
    id: testCase

    name: "MainWindow"

    Component {
        id: mainComponent

        Main {}
    }

    function test_window() {
        const window = createTemporaryObject(mainComponent, testCase);
        verify(window, "Main.qml did not load");
        compare(window.title, "Korvalen");

        const serverUrl = String(BackendInfo.serverUrl);
        verify(serverUrl.length > 0, "no server URL from the build");
        const serverLine = findChild(window.contentItem, "serverUrlLabel");
        verify(serverLine, "no server URL line");
        verify(serverLine.text.includes(serverUrl), serverLine.text);
    }
}
