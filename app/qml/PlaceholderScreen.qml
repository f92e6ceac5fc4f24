import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// Stands in for a screen whose QML file does not exist yet.
Page {
    id: root
    objectName: "placeholderScreen"
    property var routeArguments

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: MyApp.navigator.depth > 1
            contentItem: Icon { name: "arrow_back" }
            onClicked: MyApp.navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: root.title
            font.pixelSize: 28
            font.bold: true
        }
    }

    Label {
        anchors.centerIn: parent
        text: "Próximamente"
        color: Material.hintTextColor
        font.pixelSize: 18
    }
}
