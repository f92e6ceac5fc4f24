import QtQuick
import QtQuick.Controls
import Quilvo

// The edit-sale screen's confirmation before a sale is deleted: "Eliminar"
// accepts, "Cancelar", a click outside or Esc changes nothing.
DialogFrame {
    id: root
    objectName: "deleteDialog"
    title: "Eliminar Venta"

    contentItem: Label {
        text: "¿Estás seguro de que quieres eliminar esta venta?"
        wrapMode: Text.Wrap
    }

    buttons: [
        DialogButton {
            objectName: "deleteCancelButton"
            text: "Cancelar"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        DialogButton {
            id: confirmButton
            objectName: "deleteConfirmButton"
            text: "Eliminar"
            flat: false
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            contentItem: Label { text: confirmButton.text; color: Theme.white; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            background: Rectangle {
                implicitHeight: 40
                implicitWidth: 96
                radius: Theme.radiusControl
                color: confirmButton.down ? Theme.redPressed : Theme.red
                border.width: confirmButton.activeFocus ? 2 : 0
                border.color: Theme.redDeep
            }
        }
    ]
}
