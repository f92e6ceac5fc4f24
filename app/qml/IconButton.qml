import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// A button that shows only an icon. `label` is what it does, in Spanish: it
// names the button for screen readers and shows as its tooltip. Reached with
// Tab, pressed with Space or Enter, framed while it has keyboard focus.
//
//   IconButton { iconName: "edit"; label: "Editar producto"; onClicked: ... }
ToolButton {
    id: control
    property string iconName
    property color iconColor: Material.foreground
    property string label

    focusPolicy: Qt.StrongFocus
    contentItem: Icon { name: control.iconName; color: control.iconColor }

    Accessible.role: Accessible.Button
    Accessible.name: label

    // The tip hides once the focus moves (a screen pushed, the drawer open):
    // the pointer is still over the button, but the button is no longer what
    // it points at. The next hover shows it again.
    property bool tipHidden: false
    onHoveredChanged: tipHidden = false
    Connections {
        target: control.Window.window
        function onActiveFocusItemChanged() { control.tipHidden = true }
    }
    ToolTip.visible: hovered && label !== "" && !tipHidden
    ToolTip.text: label
    ToolTip.delay: 600

    FocusRing { radiusOfRing: Math.min(control.width, control.height) / 2 }
}
