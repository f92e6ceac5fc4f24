import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilvo

// The edit-sale screen's "Agregar Producto" dialog: a product out of the
// catalogue and a quantity, both kept in the screen's EditSaleScreenState
// (`editState`); "Agregar" (or Enter) appends the line, "Cancelar" or Esc
// changes nothing.
DialogFrame {
    id: root
    objectName: "addProductDialog"
    required property EditSaleScreenState editState

    title: "Agregar Producto"
    onOpened: productCombo.forceActiveFocus()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Theme.spacing
        Label { text: "Producto"; font.pixelSize: Theme.fontCaption; color: Theme.textHint }
        ComboBox {
            id: productCombo
            objectName: "productCombo"
            Layout.fillWidth: true
            model: root.editState.productChoices
            currentIndex: root.editState.dialogProductIndex
            onActivated: (index) => root.editState.dialogProductIndex = index
            Accessible.name: "Producto"
            Accessible.description: displayText
            // A screen reader's "press" opens the list; its entries are pressed in turn.
            Accessible.onPressAction: productCombo.popup.open()
            // Drawn by hand, as the dialogs are: the software renderer
            // would leave the toolkit's list see-through over the dialog.
            popup.background: Rectangle {
                color: Theme.white
                radius: Theme.radiusSmall
                border.color: Theme.divider
            }
            // Shown as text, not as the toolkit's read-only field, which
            // screen readers would offer as an unnamed entry.
            contentItem: Label {
                leftPadding: 12
                text: productCombo.displayText
                font: productCombo.font
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                width: ListView.view ? ListView.view.width : implicitWidth
                text: modelData
                font.capitalization: Font.MixedCase
                highlighted: productCombo.highlightedIndex === index
                Accessible.name: modelData
            }
        }
        QuantityStepper {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacingLarge
            large: true
            objectNamePrefix: "dialog"
            quantityMinimumWidth: 40
            quantity: root.editState.dialogQuantity
            canDecrease: root.editState.dialogQuantity > 1
            onDecreased: root.editState.dialogDecrement()
            onIncreased: root.editState.dialogIncrement()
        }
    }

    buttons: [
        DialogButton {
            objectName: "dialogCancelButton"
            text: "Cancelar"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        DialogButton {
            id: addButton
            objectName: "dialogAddButton"
            text: "Agregar"
            flat: false
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            contentItem: Label { text: addButton.text; color: Theme.white; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            background: Rectangle {
                implicitHeight: 40
                implicitWidth: 96
                radius: Theme.radiusControl
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.amber }
                    GradientStop { position: 1; color: Theme.tomato }
                }
                border.width: addButton.activeFocus ? 2 : 0
                border.color: Theme.rust
            }
        }
    ]
    onAccepted: root.editState.addDialogProduct()
    // Enter adds, as "Agregar" does, unless it presses a focused button; Escape closes.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.opened && !productCombo.popup.visible && !root.pressesFocusedButton
        onActivated: root.accept()
    }
}
