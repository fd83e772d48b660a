import QtQuick
import QtQuick.Controls
import QtTest
import Korvalen
import AccountDialogsTest

TestCase {
    id: testCase

    name: "AccountDialogs"
    when: windowShown
    width: 800
    height: 700

    Component {
        id: hostComponent

        AccountDialogHost {
            anchors.fill: parent
        }
    }

    function openDialog(name, open) {
        const host = createTemporaryObject(hostComponent, testCase);
        verify(host, "AccountDialogHost did not load");
        open();
        let dialog = null;
        tryVerify(() => (dialog = findChild(host, name)) !== null && dialog.opened, 5000, name + " did not open");
        return dialog;
    }

    function field(dialog, name) {
        const found = findChild(dialog.contentItem, name) ?? findChild(dialog.footer, name);
        verify(found, "no " + name);
        return found;
    }

    function test_fieldsFollowThePlatform_data() {
        return [
            { tag: "none given", platform: -1, shown: 0 },
            { tag: "GitHub", platform: 0, shown: 0 },
            { tag: "Bitbucket", platform: 1, shown: 1 },
            { tag: "GitLab", platform: 2, shown: 2 }
        ];
    }

    function test_fieldsFollowThePlatform(data) {
        const dialog = openDialog("addAccountDialog", () => Probe.openAddAccount(data.platform));
        compare(dialog.title, "Add Account");
        compare(field(dialog, "platformBox").currentText, ["GitHub", "Bitbucket", "GitLab"][data.shown]);
        compare(field(dialog, "usernameField").visible, data.shown === 0);
        compare(field(dialog, "bitbucketFields").visible, data.shown === 1);
        compare(field(dialog, "gitlabFields").visible, data.shown === 2);
        compare(field(dialog, "errorLine").visible, false);
        verify(dialog.width <= 368);
        dialog.reject();
        tryCompare(Probe, "answer", "<none>");
    }

    function test_switchingKeepsBothTexts() {
        const dialog = openDialog("addAccountDialog", () => Probe.openAddAccount(1));
        field(dialog, "emailField").text = "ada@example.com";
        field(dialog, "apiTokenField").text = "ATBB-secret";
        dialog.viewModel.platform = 0;
        compare(field(dialog, "usernameField").text, "ada@example.com");
        dialog.viewModel.platform = 2;
        compare(field(dialog, "gitlabTokenField").text, "ATBB-secret");
        compare(field(dialog, "gitlabTokenField").echoMode, TextInput.Password);
        dialog.viewModel.platform = 1;
        compare(field(dialog, "emailField").text, "ada@example.com");
        compare(field(dialog, "apiTokenField").text, "ATBB-secret");
        mouseClick(field(dialog, "cancelButton"));
        tryCompare(Probe, "answer", "<none>");
    }

    // No platform address is configured for these screens, so the check is refused.
    function test_refusedCheckShowsTheErrorLine() {
        const dialog = openDialog("addAccountDialog", () => Probe.openAddAccount(2));
        field(dialog, "gitlabTokenField").text = "glpat";
        ignoreWarning(new RegExp("^Failed to authenticate GitLab account: "));
        mouseClick(field(dialog, "authenticateButton"));
        tryCompare(field(dialog, "errorLine"), "text", "Authentication failed.", 10000);
        compare(field(dialog, "errorLine").visible, true);
        compare(field(dialog, "authenticateButton").enabled, true);
        compare(dialog.opened, true);
        dialog.reject();
        tryCompare(Probe, "answer", "<none>");
    }

    function test_updateTokenNeedsAToken() {
        const dialog = openDialog("updateTokenDialog", () => Probe.openUpdateToken("ada@example.com"));
        compare(dialog.title, "Update API Token");
        const email = field(dialog, "emailField");
        compare(email.text, "ada@example.com");
        compare(email.input.readOnly, true);
        const token = field(dialog, "tokenField");
        token.text = "   ";
        token.input.forceActiveFocus();
        keyClick(Qt.Key_Return);
        compare(field(dialog, "errorLine").text, "Please enter an API token.");
        compare(dialog.viewModel.busy, false);
        keyClick(Qt.Key_Escape);
        tryCompare(Probe, "answer", "<none>");
    }
}
