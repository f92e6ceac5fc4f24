import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// Stands in for a screen whose QML file does not exist yet.
Page {
    id: root
    objectName: "placeholderScreen"
    Accessible.name: title
    property var routeArguments

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        IconButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: MyApp.navigator.depth > 1
            iconName: "arrow_back"
            label: "Volver"
            onClicked: MyApp.navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: root.title
            font.pixelSize: 28
            font.bold: true
        }
    }

    Keys.onEscapePressed: if (MyApp.navigator.depth > 1) MyApp.navigator.pop()
    StackView.onActivated: forceActiveFocus()

    Label {
        anchors.centerIn: parent
        text: "Próximamente"
        color: Material.hintTextColor
        font.pixelSize: 18
    }
}
