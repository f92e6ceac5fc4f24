import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// A wide action button of the settings screen (_buildActionButton): the
// card's width, 56 high, radius 16, filled with `fill`, white icon (size 20)
// and label (16, semi-bold). With `isLoading` the icon gives way to a small
// white spinner and the button is disabled.
Button {
    id: root
    property color fill: Theme.blue
    property string iconName
    property string label
    property bool isLoading: false

    Layout.fillWidth: true
    implicitHeight: 56
    // The fill takes the whole 56, not the toolkit's inset band.
    topInset: 0
    bottomInset: 0
    enabled: !isLoading
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: isLoading ? "En curso" : ""
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: Rectangle {
        radius: Theme.radiusFloating
        color: root.fill
        opacity: root.enabled ? 1 : 0.75
        border.width: root.visualFocus ? 3 : 0
        border.color: Qt.darker(root.fill, 1.6)
    }
    contentItem: Item {
        implicitHeight: 56
        implicitWidth: row.implicitWidth
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    anchors.fill: parent
                    visible: !root.isLoading
                    name: root.iconName
                    size: Theme.iconMedium
                    color: Theme.white
                }
                BusyIndicator {
                    objectName: "spinner"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: root.isLoading
                    running: root.isLoading
                    Material.accent: Theme.white
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                color: Theme.white
                font.pixelSize: Theme.fontEmphasis
                font.weight: Font.DemiBold
            }
        }
    }
}
