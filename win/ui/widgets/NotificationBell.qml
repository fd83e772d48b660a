import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalen

// The toolbar's bell: a badge with the unread count and a flyout with the newest notifications.
// The host answers a tapped row through `activated`.
ToolButton {
    id: bell

    property NotificationBellModel model: NotificationBellModel {}

    signal activated(string notificationId, string reviewId)

    objectName: "notificationBell"
    icon.source: "qrc:/qt/qml/Korvalen/assets/bell.svg"
    icon.color: palette.buttonText
    display: AbstractButton.IconOnly
    ToolTip.visible: hovered && !flyout.visible
    ToolTip.text: qsTr("Notifications")
    ToolTip.delay: 600

    onClicked: {
        model.refreshTimes();
        flyout.open();
    }

    Rectangle {
        objectName: "notificationBadge"
        visible: bell.model.hasUnread
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 2
        anchors.rightMargin: 2
        height: 16
        width: Math.max(height, badgeLabel.implicitWidth + 8)
        radius: height / 2
        color: Theme.accent

        Label {
            id: badgeLabel
            objectName: "notificationBadgeText"
            anchors.centerIn: parent
            text: bell.model.badgeText
            color: "white"
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }

    Connections {
        target: bell.model
        function onNotificationActivated(notificationId, reviewId) {
            bell.activated(notificationId, reviewId);
        }
    }

    Popup {
        id: flyout
        objectName: "notificationFlyout"
        y: bell.height
        x: (bell.width - width) / 2
        width: 320
        height: Math.min(400, content.implicitHeight + topPadding + bottomPadding)
        padding: 0
        // Kept inside the window when the bell sits at its edge.
        margins: 8
        focus: true

        ColumnLayout {
            id: content
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12

                Label {
                    text: qsTr("Notifications")
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                LinkButton {
                    objectName: "markAllReadLink"
                    visible: bell.model.hasUnread
                    text: qsTr("Mark all read")
                    onClicked: bell.model.markAllAsRead()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.inactiveBackground
            }

            Label {
                objectName: "noNotificationsLabel"
                visible: bell.model.count === 0
                text: qsTr("No notifications")
                color: Theme.inactive
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 24
            }

            ListView {
                id: rows
                objectName: "notificationList"
                visible: bell.model.count > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: contentHeight
                clip: true
                model: bell.model
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: row

                    required property int index
                    required property string message
                    required property bool isRead
                    required property string timeAgo

                    width: ListView.view.width
                    hoverEnabled: true
                    highlighted: hovered
                    onClicked: {
                        flyout.close();
                        bell.model.activate(index);
                    }

                    contentItem: RowLayout {
                        spacing: 8

                        Rectangle {
                            objectName: "unreadDot"
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 5
                            implicitWidth: 8
                            implicitHeight: 8
                            radius: 4
                            color: row.isRead ? "transparent" : Theme.accent
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Label {
                                Layout.fillWidth: true
                                text: row.message
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.weight: row.isRead ? Font.Normal : Font.Medium
                            }
                            Label {
                                Layout.fillWidth: true
                                text: row.timeAgo
                                font.pixelSize: 11
                                color: Theme.inactive
                            }
                        }
                    }
                }
            }
        }
    }
}
