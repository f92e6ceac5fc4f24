import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The new-sale screen (route "/cart"): the catalogue with a quantity per
// product, a comment and "Guardar Venta". Its state lives in CartScreenState.
Page {
    id: root
    objectName: "cartScreen"
    Accessible.name: "Elegir Productos"
    property var routeArguments

    readonly property alias state: cartState

    CartScreenState {
        id: cartState
        comment: commentField.text
        onCloseRequested: (message) => {
            MyApp.navigator.pop()
            MyApp.showMessage(message, "")
        }
        onMessageRequested: (text, kind) => MyApp.showMessage(text, kind)
    }

    background: Rectangle { color: Theme.pageBackground }

    header: ScreenHeader { title: "Elegir Productos" }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 12

        OutlinedCommentField {
            id: commentField
            objectName: "commentBox"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: "Comentario (opcional)"
            labelBackground: Theme.pageBackground
        }

        ListView {
            id: list
            objectName: "productList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacingSmall
            bottomMargin: 88
            model: cartState.products
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                required property int index
                required property string name
                required property string priceText
                required property var quantity
                objectName: "cartProduct_" + index
                width: ListView.view.width
                Accessible.role: Accessible.ListItem
                Accessible.name: row.name + ", " + row.priceText + ", cantidad " + row.quantity
                implicitHeight: 72
                radius: Theme.radiusCard
                color: Theme.white
                border.color: Theme.cardBorder
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    spacing: Theme.spacing
                    Rectangle {
                        width: 40
                        height: 40
                        radius: Theme.radiusSquare
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.purple }
                            GradientStop { position: 1; color: Theme.pink }
                        }
                        Icon { anchors.centerIn: parent; name: "shopping_cart"; color: Theme.white; size: Theme.iconMedium }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { Layout.fillWidth: true; text: row.name; font.bold: true; elide: Text.ElideRight }
                        Label { text: row.priceText; color: Theme.textSecondary }
                    }
                    QuantityStepper {
                        spacing: Theme.spacing
                        quantity: row.quantity
                        subject: row.name
                        onDecreased: cartState._decrement(row.index)
                        onIncreased: cartState._increment(row.index)
                    }
                }
            }
        }
    }

    RoundButton {
        id: saveButton
        objectName: "saveSaleButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.floatingMargin
        radius: Theme.radiusFloating
        leftPadding: 20
        rightPadding: 24
        enabled: cartState.canSave
        text: "Guardar Venta"
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Accessible.description: cartState.saving ? "Guardando" : ""
        FocusRing { radiusOfRing: 18 }
        // Above the window's message bar while it shows, as the floating
        // buttons are, so that a save the bar reports failed can be retried.
        readonly property real messageBarLift: {
            const window = ApplicationWindow.window
            return window && window.messageBarClearance ? window.messageBarClearance : 0
        }
        transform: Translate {
            y: -saveButton.messageBarLift
            Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
        // While the sale is being written the button keeps its colour and
        // turns its icon into a spinner; it takes no second press.
        readonly property bool lit: enabled || cartState.saving
        background: Rectangle {
            implicitHeight: 56
            radius: Theme.radiusFloating
            color: saveButton.lit ? (saveButton.pressed ? Theme.coralPressed : Theme.coral) : Theme.divider
        }
        contentItem: RowLayout {
            spacing: 8
            Icon {
                visible: !cartState.saving
                name: "save"
                color: saveButton.lit ? Theme.white : Material.hintTextColor
                size: Theme.iconMedium
            }
            BusyIndicator {
                objectName: "saveSaleBusy"
                visible: cartState.saving
                running: visible
                Material.accent: Theme.white
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                padding: 0
            }
            Label {
                text: saveButton.text
                color: saveButton.lit ? Theme.white : Material.hintTextColor
                font.bold: true
            }
        }
        onClicked: cartState._saveSale()
    }

    // Keyboard: Esc goes back (nothing stored), Ctrl+S saves.
    Keys.onEscapePressed: MyApp.navigator.pop()
    Shortcut {
        sequences: [StandardKey.Save]
        enabled: root.StackView.status === StackView.Active && cartState.canSave
        onActivated: cartState._saveSale()
    }
    StackView.onActivated: commentField.forceActiveFocus()
}
