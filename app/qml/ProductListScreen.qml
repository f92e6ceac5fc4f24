import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The catalogue (route "/products"): one card per product with edit and
// delete buttons, and the product dialog. The route hands in the open
// "products" box as `productsBox`; ProductListScreenState keeps the rest.
Page {
    id: root
    objectName: "productListScreen"
    Accessible.name: "Productos"
    property var productsBox
    property var routeArguments

    readonly property alias state: productsState
    readonly property alias dialog: productDialog

    ProductListScreenState {
        id: productsState
        productsBox: root.productsBox
        onDialogRequested: productDialog.open()
    }

    background: Rectangle { color: Theme.pageBackground }

    header: ScreenHeader { title: "Productos" }

    Label {
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: productsState.empty
        text: "No hay productos"
        font.pixelSize: Theme.fontLarge
        color: Material.hintTextColor
    }

    ListView {
        id: list
        objectName: "productList"
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        visible: !productsState.empty
        clip: true
        spacing: Theme.spacingSmall
        bottomMargin: 88
        model: productsState.products
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: row
            required property int index
            required property string name
            required property string priceText
            objectName: "productRow_" + index
            width: ListView.view.width
            Accessible.role: Accessible.ListItem
            Accessible.name: row.name + ", " + row.priceText
            implicitHeight: 68
            radius: Theme.radiusCard
            color: Theme.white
            border.color: Theme.cardBorder
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { Layout.fillWidth: true; text: row.name; font.bold: true; elide: Text.ElideRight }
                    Label { text: row.priceText; color: Theme.textSecondary }
                }
                IconButton {
                    objectName: "editButton"
                    iconName: "edit"
                    iconColor: Theme.blue
                    label: "Editar producto"
                    Accessible.description: row.name
                    onClicked: productsState._addOrEditProduct(row.index)
                }
                IconButton {
                    objectName: "deleteButton"
                    iconName: "delete"
                    iconColor: Theme.red
                    label: "Eliminar producto"
                    Accessible.description: row.name
                    onClicked: productsState._deleteProduct(row.index)
                }
            }
        }
    }

    FabDecoration {
        objectName: "addProductFab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.floatingMargin
        width: 56
        height: 56
        IconButton {
            objectName: "addProductButton"
            anchors.fill: parent
            background: null
            iconName: "add"
            iconColor: Theme.white
            label: "Agregar producto"
            onClicked: productsState._addOrEditProduct(-1)
        }
    }

    // No cancel button: a click outside closes it and stores nothing.
    DialogFrame {
        id: productDialog
        objectName: "productDialog"
        maximumWidth: 400
        // The fields take the keyboard focus themselves.
        focus: false
        title: productsState.dialogTitle

        onAboutToShow: {
            nameField.text = productsState.dialogName
            priceField.text = productsState.dialogPrice
            costField.text = productsState.dialogCost
            nameField.forceActiveFocus()
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
            // The label stays visible above the field once it holds text
            // (Qt 6.4's Material text fields have no floating label).
            Label {
                text: "Nombre"
                font.pixelSize: Theme.fontCaption
                color: Theme.textHint
            }
            TextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                Accessible.name: "Nombre"
                onAccepted: productDialog.accept()  // Enter
            }
            Label {
                text: "Precio"
                font.pixelSize: Theme.fontCaption
                color: Theme.textHint
            }
            TextField {
                id: priceField
                objectName: "priceField"
                Layout.fillWidth: true
                Accessible.name: "Precio"
                onAccepted: productDialog.accept()  // Enter
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            Label {
                text: "Costo"
                font.pixelSize: Theme.fontCaption
                color: Theme.textHint
            }
            TextField {
                id: costField
                objectName: "costField"
                Layout.fillWidth: true
                Accessible.name: "Costo"
                onAccepted: productDialog.accept()  // Enter
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
        }

        buttons: [
            DialogButton {
                objectName: "dialogActionButton"
                text: productsState.dialogActionText
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        ]
        onAccepted: productsState.submitProductDialog(nameField.text, priceField.text, costField.text)
        onClosed: list.forceActiveFocus()
    }

    // Keyboard: Esc goes back, Ctrl+N adds a product.
    Keys.onEscapePressed: MyApp.navigator.pop()
    Shortcut {
        sequences: [StandardKey.New]
        enabled: root.StackView.status === StackView.Active && !productDialog.visible
        onActivated: productsState._addOrEditProduct(-1)
    }
    StackView.onActivated: forceActiveFocus()
}
