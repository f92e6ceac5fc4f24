import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The edit-sale screen (route "/edit_sale"): the summary card (day, comment,
// totals), one card per line with minus / quantity / plus / bin, the empty
// state, the stacked floating buttons "Agregar" and "Guardar", the
// add-product dialog (AddProductDialog), the day picker and the delete
// confirmation (DeleteSaleDialog). The working copy and its rules live in
// EditSaleScreenState; the route hands in {"sale": <record>} as
// `routeArguments`.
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
            spacing: Theme.spacingSmall
            // Room to scroll the last line above the floating buttons, risen or not.
            bottomMargin: fabs.height + fabs.anchors.bottomMargin + Theme.spacingSection + saveFab.messageBarLift
            model: editState.items
            // A line whose button takes the focus scrolls clear of the floating buttons.
            FocusInView { flickable: lines; wholeUnder: lines.contentItem; coveredBelow: lines.bottomMargin }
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
                    spacing: Theme.spacingTiny
                    Label {
                        Layout.fillWidth: true
                        text: line.productName
                        font.bold: true
                        font.pixelSize: Theme.fontBody
                        elide: Text.ElideRight
                    }
                    QuantityStepper {
                        spacing: Theme.spacingTiny
                        boxed: true
                        quantity: line.quantity
                        decreaseLabel: "Disminuir cantidad de " + line.productName
                        increaseLabel: "Aumentar cantidad de " + line.productName
                        onDecreased: editState._decrementQuantity(line.index)
                        onIncreased: editState._incrementQuantity(line.index)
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
            contentItem: RowLayout {
                spacing: 8
                Icon { name: fab.iconName; color: Theme.white; size: Theme.iconLarge }
                Label { text: fab.label; color: Theme.white; font.bold: true; font.pixelSize: Theme.fontBody }
            }
            onClicked: fab.clicked()
        }
    }

    Column {
        id: fabs
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.floatingMargin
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

    AddProductDialog {
        id: addDialog
        editState: editState
    }

    DeleteSaleDialog {
        id: deleteDialog
        onAccepted: editState.confirmDelete()
    }

    DayPicker {
        id: dayPicker
        objectName: "dayPicker"
        firstIsoDay: editState.firstPickableDay
        onDayPicked: (isoDay) => editState._selectDay(isoDay)
    }
}
