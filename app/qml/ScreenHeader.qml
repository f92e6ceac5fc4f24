import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// A screen's header bar: the title centred in large bold type, the back
// arrow (or what `leading` holds instead, such as the drawer's menu button)
// at the left and the screen's actions at the right. Flat; see-through unless
// given a `fill`.
//
//   header: ScreenHeader { title: "Productos" }
//   header: ScreenHeader {
//       title: "Editar Venta"
//       IconButton { objectName: "deleteSaleButton"; ... }
//   }
ToolBar {
    id: root
    property string title
    property color fill: Theme.none
    // Shown in place of the back arrow when given.
    property alias leading: leadingRow.data
    property bool backShown: true
    default property alias actions: actionRow.data

    Material.background: fill
    Material.foreground: Theme.textPrimary
    Material.elevation: 0
    height: Theme.headerHeight

    Row {
        id: leadingRow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
    Loader {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        active: root.backShown && leadingRow.children.length === 0
        sourceComponent: IconButton {
            objectName: "backButton"
            iconName: "arrow_back"
            label: "Volver"
            onClicked: MyApp.navigator.pop()
        }
    }
    Label {
        anchors.centerIn: parent
        text: root.title
        font.pixelSize: Theme.fontScreenTitle
        font.bold: true
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
