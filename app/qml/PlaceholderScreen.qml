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

    header: ScreenHeader {
        title: root.title
        backShown: MyApp.navigator.depth > 1
    }

    Keys.onEscapePressed: if (MyApp.navigator.depth > 1) MyApp.navigator.pop()
    StackView.onActivated: forceActiveFocus()

    Label {
        anchors.centerIn: parent
        text: "Próximamente"
        color: Material.hintTextColor
        font.pixelSize: Theme.fontLarge
    }
}
