import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The edit-sale screen (route "/edit_sale"): the summary card (day, comment,
// totals), one card per line with minus / quantity / plus / bin, the empty
// state, the stacked floating buttons "Agregar" and "Guardar", the
// add-product dialog, the day picker and the delete confirmation. The
// working copy and its rules live in EditSaleScreenState; the route hands in
// {"sale": <record>} as `routeArguments`.
Page {
    id: root
    objectName: "editSaleScreen"
    title: "Editar Venta"
    Accessible.name: title
    property var routeArguments

    readonly property alias state: editState
    readonly property alias addDialog: addDialog
    readonly property alias deleteDialog: deleteDialog
    readonly property alias dayPicker: dayPicker

    EditSaleScreenState {
        id: editState
        routeArguments: root.routeArguments
        onMessageRequested: (text, kind) => MyApp.showMessage(text, kind)
        onAddDialogRequested: addDialog.open()
        onCloseRequested: (message) => {
            MyApp.navigator.pop()
            MyApp.showMessage(message, "")
        }
    }

    // The picker hands the chosen day to editState._selectDay.
    function _selectDate() { dayPicker.openPicker(editState.saleDayText) }
    // "Eliminar" in the confirmation deletes (editState.confirmDelete).
    function _deleteSale() { deleteDialog.open() }

    // Escape leaves like the back arrow, unless a dialog is there to close first.
    Shortcut {
        sequence: "Esc"
        enabled: !addDialog.visible && !deleteDialog.visible && !dayPicker.visible
        onActivated: MyApp.navigator.pop()
    }

    background: Rectangle { color: Theme.pageBackground }

    header: ScreenHeader {
        title: "Editar Venta"
        IconButton {
            objectName: "deleteSaleButton"
            iconName: "delete"
            iconColor: Theme.red
            label: "Eliminar venta"
            enabled: !editState.saving
            onClicked: root._deleteSale()
        }
    }

    // A "label: value" row of the summary card.
    component SummaryRow: RowLayout {
        property string label
        Layout.fillWidth: true
        Label { text: parent.label; font.bold: true; font.pixelSize: Theme.fontBody }
        Item { Layout.fillWidth: true }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        spacing: 12

        Rectangle {
            objectName: "summaryCard"
            Layout.fillWidth: true
            implicitHeight: summary.implicitHeight + 32
            radius: Theme.radiusCard
            color: Theme.white
            border.color: Theme.cardBorder
            ColumnLayout {
                id: summary
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                SummaryRow {
                    label: "Fecha:"
                    AbstractButton {
                        id: dayBox
                        objectName: "saleDayButton"
                        padding: 8
                        leftPadding: 10
                        rightPadding: 12
                        Accessible.role: Accessible.Button
                        Accessible.name: "Fecha de la venta: " + editState.saleDayText + ". Cambiar fecha"
                        Accessible.onPressAction: dayBox.clicked()
                        background: Rectangle {
                            radius: Theme.radiusControl
                            color: dayBox.down ? Theme.bluePale : Theme.white
                            border.color: dayBox.activeFocus ? Theme.blue : Theme.outline
                            border.width: dayBox.activeFocus ? 2 : 1
                        }
                        contentItem: RowLayout {
                            spacing: 6
                            Icon { name: "calendar_today"; size: Theme.iconSmall; color: Theme.blue }
                            Label { objectName: "saleDayText"; text: editState.saleDayText; font.pixelSize: Theme.fontBody }
                        }
                        onClicked: root._selectDate()
                        Keys.onReturnPressed: root._selectDate()
                    }
                }

                OutlinedCommentField {
                    id: commentField
                    objectName: "commentBox"
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    label: "Comentario"
                    labelBackground: Theme.white
                    text: editState.comment
                    onTextChanged: editState.comment = text
                }

                SummaryRow {
                    label: "Total Ventas:"
                    Label {
                        objectName: "revenueText"
                        text: editState.totalRevenueText
                        color: Theme.green
                        font.bold: true
                        font.pixelSize: Theme.fontEmphasis
                    }
                }
                SummaryRow {
                    label: "Total Ganancias:"
                    Label {
                        objectName: "profitText"
                        text: editState.totalProfitText
                        color: Theme.blue
                        font.bold: true
                        font.pixelSize: Theme.fontEmphasis
                    }
                }
            }
        }

        ListView {
            id: lines
            objectName: "lineList"
            visible: editState.hasItems
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            bottomMargin: 168
            model: editState.items
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: line
                required property int index
                required property string productName
                required property var quantity
                objectName: "lineCard_" + index
                width: ListView.view.width
                implicitHeight: 64
                radius: Theme.radiusCard
                color: Theme.white
                border.color: Theme.cardBorder
                Accessible.role: Accessible.ListItem
                Accessible.name: productName + ", cantidad " + quantity
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: line.productName
                        font.bold: true
                        font.pixelSize: Theme.fontBody
                        elide: Text.ElideRight
                    }
                    IconButton {
                        objectName: "minusButton"
                        iconName: "remove_circle_outline"
                        iconColor: Theme.red
                        label: "Disminuir cantidad de " + line.productName
                        onClicked: editState._decrementQuantity(line.index)
                    }
                    Rectangle {
                        implicitWidth: Math.max(40, quantityLabel.implicitWidth + 16)
                        implicitHeight: 32
                        radius: Theme.radiusControl
                        border.color: Theme.outline
                        Label {
                            id: quantityLabel
                            objectName: "quantityLabel"
                            anchors.centerIn: parent
                            text: line.quantity
                            font.bold: true
                            font.pixelSize: Theme.fontBody
                        }
                    }
                    IconButton {
                        objectName: "plusButton"
                        iconName: "add_circle_outline"
                        iconColor: Theme.green
                        label: "Aumentar cantidad de " + line.productName
                        onClicked: editState._incrementQuantity(line.index)
                    }
                    IconButton {
                        objectName: "removeButton"
                        iconName: "delete"
                        iconColor: Theme.red
                        label: "Quitar " + line.productName
                        onClicked: editState._removeItem(line.index)
                    }
                }
            }
        }

        // Centred in the room below the summary card.
        Item {
            objectName: "emptyState"
            visible: editState.ready && !editState.hasItems
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 12
                OutlinedCartIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 80
                    color: Theme.outline
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No hay productos en esta venta"
                    color: Theme.textHint
                    font.pixelSize: Theme.fontEmpty
                }
                Button {
                    id: emptyAddButton
                    objectName: "emptyAddButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Agregar Producto"
                    Accessible.onPressAction: emptyAddButton.clicked()
                    // Drawn by hand: the toolkit's raised fill is see-through
                    // under the software renderer.
                    background: Rectangle {
                        implicitHeight: 44
                        radius: Theme.radiusControl
                        color: emptyAddButton.down ? Theme.coralPressed : Theme.coral
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Icon { name: "add"; color: Theme.white; size: Theme.iconMedium }
                        Label { text: "Agregar Producto"; color: Theme.white; font.bold: true }
                    }
                    onClicked: editState._addNewItem()
                }
            }
        }
    }

    // A wide floating button with an icon and a label.
    component WideFab: FabDecoration {
        id: fab
        property string iconName
        property string label
        signal clicked()
        width: fabButton.implicitWidth
        height: 52
        ToolButton {
            id: fabButton
            objectName: fab.objectName + "Button"
            anchors.fill: parent
            background: null
            leftPadding: 18
            rightPadding: 22
            Accessible.name: fab.label
            Accessible.onPressAction: fabButton.clicked()
            contentItem: RowLayout {
                spacing: 8
                Icon { name: fab.iconName; color: Theme.white; size: Theme.iconLarge }
                Label { text: fab.label; color: Theme.white; font.bold: true; font.pixelSize: Theme.fontBody }
            }
            onClicked: fab.clicked()
        }
    }

    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        spacing: 16
        WideFab {
            objectName: "addItemFab"
            anchors.right: parent.right
            visible: editState.hasItems
            iconName: "add"
            label: "Agregar"
            onClicked: editState._addNewItem()
        }
        WideFab {
            objectName: "saveFab"
            anchors.right: parent.right
            iconName: "save"
            label: "Guardar"
            enabled: !editState.saving
            onClicked: editState._saveSale()
        }
    }

    // Drawn by hand: the Material elevation effect needs a GPU, and the
    // software renderer would leave a dialog's body see-through.
    component DialogBackground: Rectangle {
        color: Theme.white
        radius: Theme.radiusControl
        border.color: Theme.divider
    }

    Dialog {
        id: addDialog
        objectName: "addProductDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 360, 420)
        modal: true
        focus: true
        title: "Agregar Producto"
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: DialogBackground {}
        header: DialogTitle { text: addDialog.title }
        onOpened: productCombo.forceActiveFocus()

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12
            Label { text: "Producto"; font.pixelSize: Theme.fontCaption; color: Theme.textHint }
            ComboBox {
                id: productCombo
                objectName: "productCombo"
                Layout.fillWidth: true
                model: editState.productChoices
                currentIndex: editState.dialogProductIndex
                onActivated: (index) => editState.dialogProductIndex = index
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
                    id: choice
                    required property int index
                    required property string modelData
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: modelData
                    font.capitalization: Font.MixedCase
                    highlighted: productCombo.highlightedIndex === index
                    Accessible.name: modelData
                    Accessible.onPressAction: choice.clicked()
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                RoundButton {
                    id: dialogMinus
                    objectName: "dialogMinusButton"
                    enabled: editState.dialogQuantity > 1
                    contentItem: Icon { name: "remove"; color: enabled ? Theme.red : Theme.textDisabled }
                    Accessible.name: "Disminuir cantidad"
                    Accessible.onPressAction: dialogMinus.clicked()
                    onClicked: editState.dialogDecrement()
                }
                Label {
                    objectName: "dialogQuantityLabel"
                    text: editState.dialogQuantity
                    font.pixelSize: Theme.fontQuantity
                    font.bold: true
                    Layout.minimumWidth: 40
                    horizontalAlignment: Text.AlignHCenter
                }
                RoundButton {
                    id: dialogPlus
                    objectName: "dialogPlusButton"
                    contentItem: Icon { name: "add"; color: Theme.green }
                    Accessible.name: "Aumentar cantidad"
                    Accessible.onPressAction: dialogPlus.clicked()
                    onClicked: editState.dialogIncrement()
                }
            }
        }

        footer: DialogButtons {
            Button {
                id: dialogCancel
                objectName: "dialogCancelButton"
                text: "Cancelar"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Cancelar"
                Accessible.onPressAction: dialogCancel.clicked()
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                id: dialogAdd
                objectName: "dialogAddButton"
                text: "Agregar"
                font.capitalization: Font.MixedCase
                Accessible.name: "Agregar"
                Accessible.onPressAction: dialogAdd.clicked()
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                contentItem: Label { text: dialogAdd.text; color: Theme.white; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle {
                    implicitHeight: 40
                    implicitWidth: 96
                    radius: Theme.radiusControl
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.amber }
                        GradientStop { position: 1; color: Theme.tomato }
                    }
                    border.width: dialogAdd.activeFocus ? 2 : 0
                    border.color: Theme.rust
                }
            }
        }
        onAccepted: editState.addDialogProduct()
        // Enter adds, as "Agregar" does; Escape closes.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: addDialog.opened && !productCombo.popup.visible
            onActivated: addDialog.accept()
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 360, 420)
        modal: true
        focus: true
        title: "Eliminar Venta"
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: DialogBackground {}
        header: DialogTitle { text: deleteDialog.title }

        contentItem: Label {
            text: "¿Estás seguro de que quieres eliminar esta venta?"
            wrapMode: Text.Wrap
        }

        footer: DialogButtons {
            Button {
                id: deleteCancel
                objectName: "deleteCancelButton"
                text: "Cancelar"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Cancelar"
                Accessible.onPressAction: deleteCancel.clicked()
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                id: confirmDelete
                objectName: "deleteConfirmButton"
                text: "Eliminar"
                font.capitalization: Font.MixedCase
                Accessible.name: "Eliminar"
                Accessible.onPressAction: confirmDelete.clicked()
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                contentItem: Label { text: confirmDelete.text; color: Theme.white; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle {
                    implicitHeight: 40
                    implicitWidth: 96
                    radius: Theme.radiusControl
                    color: confirmDelete.down ? Theme.redPressed : Theme.red
                    border.width: confirmDelete.activeFocus ? 2 : 0
                    border.color: Theme.redDeep
                }
            }
        }
        onAccepted: editState.confirmDelete()
    }

    DayPicker {
        id: dayPicker
        objectName: "dayPicker"
        firstIsoDay: editState.firstPickableDay
        onDayPicked: (isoDay) => editState._selectDay(isoDay)
    }
}
