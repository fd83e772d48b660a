import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A column centred in the page, at most `maximumWidth` wide, that scrolls when the page is too
// small for it. Children are laid out by a ColumnLayout.
ScrollView {
    id: scroll

    default property alias content: column.data
    property real maximumWidth: 400
    property real margin: 24

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 2 * margin

    ColumnLayout {
        id: column

        width: Math.min(scroll.maximumWidth, scroll.availableWidth - 2 * scroll.margin)
        x: (scroll.availableWidth - width) / 2
        y: Math.max(scroll.margin, (scroll.availableHeight - implicitHeight) / 2)
        spacing: 0
    }
}
