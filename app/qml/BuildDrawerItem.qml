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
    Accessible.onPressAction: root.clicked()
    FocusRing { radiusOfRing: 12 }

    background: Rectangle {
        radius: 12
        color: root.pressed ? "#D6E6FB" : root.hovered ? "#EAF2FD" : "transparent"
    }

    contentItem: RowLayout {
        spacing: 16
        Rectangle {
            Layout.leftMargin: 12
            width: 36
            height: 36
            radius: 8
            color: "#E3F2FD"
            Icon {
                anchors.centerIn: parent
                name: root.iconName
                size: 20
                color: "#1E88E5"
            }
        }
        Label {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: "#263238"
        }
    }
}
