import QtQuick
import QtQuick.Controls
import Quilvo

// A modal dialog centred over the window: its title, its body (the content
// placed inside) and its button row (`buttons`), drawn by hand on a white
// frame. The Material elevation effect needs a GPU, and the software renderer
// would leave a dialog's body see-through. A click outside or Esc closes it.
//
//   DialogFrame {
//       title: "Eliminar Venta"
//       contentItem: Label { ... }
//       buttons: [ DialogButton { text: "Cancelar"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole } ]
//   }
Dialog {
    id: root
    property int maximumWidth: 420
    property int frameRadius: Theme.radiusControl
    property alias buttons: buttonRow.contentData
    // Whether Enter presses the focused button of the row: a dialog with an
    // Enter of its own (for the focus elsewhere) leaves Enter to the button.
    readonly property alias pressesFocusedButton: buttonRow.pressesFocusedButton

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : maximumWidth, maximumWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.white
        radius: root.frameRadius
        border.color: Theme.divider
    }
    header: DialogTitle { text: root.title }
    footer: DialogButtons { id: buttonRow }
}
