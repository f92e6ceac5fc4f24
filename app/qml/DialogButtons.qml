import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A dialog's button row without a fill of its own, which would cut the frame
// that the dialog's background draws. Enter presses the dialog's focused
// button; `pressesFocusedButton` tells a dialog with an Enter of its own
// (for the focus elsewhere) when to leave Enter to the button.
//
//   footer: DialogButtons { Button { ... } }
DialogButtonBox {
    id: box
    readonly property bool pressesFocusedButton: enterKey.enabled
    background: Item { implicitHeight: 52 }
    FocusedButtonShortcut {
        id: enterKey
        focusItem: box.visible ? box.Window.activeFocusItem : null
    }
}
