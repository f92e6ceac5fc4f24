import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// One drawer entry: icon, title, route. A tap pushes the route on top of the
// current screen and does nothing else (the drawer stays open beneath it).
AbstractButton {
    id: root
    property string iconName
    property string title
    property string route

    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    onClicked: MyApp.navigator.push(route)

    Accessible.name: title
    FocusRing { radiusOfRing: Theme.radiusCard }

    background: Rectangle {
        radius: Theme.radiusCard
        color: root.pressed ? Theme.bluePressed : root.hovered ? Theme.blueHover : Theme.none
    }

    contentItem: RowLayout {
        spacing: 16
        Rectangle {
            Layout.leftMargin: 12
            width: 36
            height: 36
            radius: Theme.radiusControl
            color: Theme.bluePale
            Icon {
                anchors.centerIn: parent
                name: root.iconName
                size: Theme.iconMedium
                color: Theme.blue
            }
        }
        Label {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: Theme.fontEmphasis
            font.weight: Font.DemiBold
            color: Theme.slateText
        }
    }
}
