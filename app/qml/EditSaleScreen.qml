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

    background: Rectangle { color: "#FAFAFA" }

    header: ToolBar {
        Material.background: "transparent"
        Material.foreground: "#212121"
        Material.elevation: 0
        height: 64
        IconButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            label: "Volver"
            onClicked: MyApp.navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "Editar Venta"
            font.pixelSize: 22
            font.bold: true
        }
        IconButton {
            objectName: "deleteSaleButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: "delete"
            iconColor: "#E53935"
            label: "Eliminar venta"
            enabled: !editState.saving
            onClicked: root._deleteSale()
        }
    }

    // A "label: value" row of the summary card.
    component SummaryRow: RowLayout {
        property string label
        Layout.fillWidth: true
        Label { text: parent.label; font.bold: true; font.pixelSize: 15 }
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
            radius: 12
            color: "white"
            border.color: "#EEEEEE"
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
                            radius: 8
                            color: dayBox.down ? "#E3F2FD" : "white"
                            border.color: dayBox.activeFocus ? "#1E88E5" : "#BDBDBD"
                            border.width: dayBox.activeFocus ? 2 : 1
                        }
                        contentItem: RowLayout {
                            spacing: 6
                            Icon { name: "calendar_today"; size: 18; color: "#1E88E5" }
                            Label { objectName: "saleDayText"; text: editState.saleDayText; font.pixelSize: 15 }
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
                    labelBackground: "white"
                    text: editState.comment
                    onTextChanged: editState.comment = text
                }

                SummaryRow {
                    label: "Total Ventas:"
                    Label {
                        objectName: "revenueText"
                        text: editState.totalRevenueText
                        color: "#43A047"
                        font.bold: true
                        font.pixelSize: 16
                    }
                }
                SummaryRow {
                    label: "Total Ganancias:"
                    Label {
                        objectName: "profitText"
                        text: editState.totalProfitText
                        color: "#1E88E5"
                        font.bold: true
                        font.pixelSize: 16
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
            // Room to scroll the last line above the floating buttons, risen or not.
            bottomMargin: fabs.height + fabs.anchors.bottomMargin + 24 + saveFab.messageBarLift
            model: editState.items
            // A line whose button takes the focus scrolls clear of the floating buttons.
            Connections {
                target: root.Window.window
                function onActiveFocusItemChanged() {
                    let at = root.Window.activeFocusItem
                    while (at && at.parent !== lines.contentItem)
                        at = at.parent
                    if (!at)
                        return
                    const shown = lines.height - lines.bottomMargin
                    if (at.y < lines.contentY)
                        lines.contentY = at.y
                    else if (at.y + at.height > lines.contentY + shown)
                        lines.contentY = at.y + at.height - shown
                }
            }
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: line
                required property int index
                required property string productName
                required property var quantity
                objectName: "lineCard_" + index
                width: ListView.view.width
                implicitHeight: 64
                radius: 12
                color: "white"
                border.color: "#EEEEEE"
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
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                    IconButton {
                        objectName: "minusButton"
                        iconName: "remove_circle_outline"
                        iconColor: "#E53935"
                        label: "Disminuir cantidad de " + line.productName
                        onClicked: editState._decrementQuantity(line.index)
                    }
                    Rectangle {
                        implicitWidth: Math.max(40, quantityLabel.implicitWidth + 16)
                        implicitHeight: 32
                        radius: 8
                        border.color: "#BDBDBD"
                        Label {
                            id: quantityLabel
                            objectName: "quantityLabel"
                            anchors.centerIn: parent
                            text: line.quantity
                            font.bold: true
                            font.pixelSize: 15
                        }
                    }
                    IconButton {
                        objectName: "plusButton"
                        iconName: "add_circle_outline"
                        iconColor: "#43A047"
                        label: "Aumentar cantidad de " + line.productName
                        onClicked: editState._incrementQuantity(line.index)
                    }
                    IconButton {
                        objectName: "removeButton"
                        iconName: "delete"
                        iconColor: "#E53935"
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
                    color: "#BDBDBD"
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No hay productos en esta venta"
                    color: "#757575"
                    font.pixelSize: 17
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
                        radius: 8
                        color: emptyAddButton.down ? "#F4511E" : "#FF7043"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Icon { name: "add"; color: "white"; size: 20 }
                        Label { text: "Agregar Producto"; color: "white"; font.bold: true }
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
                Icon { name: fab.iconName; color: "white"; size: 22 }
                Label { text: fab.label; color: "white"; font.bold: true; font.pixelSize: 15 }
            }
            onClicked: fab.clicked()
        }
    }

    Column {
        id: fabs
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
            id: saveFab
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
        color: "white"
        radius: 8
        border.color: "#E0E0E0"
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
            Label { text: "Producto"; font.pixelSize: 12; color: "#757575" }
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
                    color: "white"
                    radius: 4
                    border.color: "#E0E0E0"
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
                    contentItem: Icon { name: "remove"; color: enabled ? "#E53935" : "#BDBDBD" }
                    Accessible.name: "Disminuir cantidad"
                    Accessible.onPressAction: dialogMinus.clicked()
                    onClicked: editState.dialogDecrement()
                }
                Label {
                    objectName: "dialogQuantityLabel"
                    text: editState.dialogQuantity
                    font.pixelSize: 26
                    font.bold: true
                    Layout.minimumWidth: 40
                    horizontalAlignment: Text.AlignHCenter
                }
                RoundButton {
                    id: dialogPlus
                    objectName: "dialogPlusButton"
                    contentItem: Icon { name: "add"; color: "#43A047" }
                    Accessible.name: "Aumentar cantidad"
                    Accessible.onPressAction: dialogPlus.clicked()
                    onClicked: editState.dialogIncrement()
                }
            }
        }

        footer: DialogButtons {
            id: addButtons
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
                contentItem: Label { text: dialogAdd.text; color: "white"; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle {
                    implicitHeight: 40
                    implicitWidth: 96
                    radius: 8
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#FF9800" }
                        GradientStop { position: 1; color: "#F44336" }
                    }
                    border.width: dialogAdd.activeFocus ? 2 : 0
                    border.color: "#BF360C"
                }
            }
        }
        onAccepted: editState.addDialogProduct()
        // Enter adds, as "Agregar" does, unless it presses a focused button; Escape closes.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: addDialog.opened && !productCombo.popup.visible && !addButtons.pressesFocusedButton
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
                contentItem: Label { text: confirmDelete.text; color: "white"; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle {
                    implicitHeight: 40
                    implicitWidth: 96
                    radius: 8
                    color: confirmDelete.down ? "#C62828" : "#E53935"
                    border.width: confirmDelete.activeFocus ? 2 : 0
                    border.color: "#7F0000"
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
