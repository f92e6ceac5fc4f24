import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The home screen (route "/"): the totals, the search with its date range and
// the sale cards. Its state and rules live in SalesScreenState.
Page {
    id: root
    objectName: "salesScreen"
    Accessible.name: "Ventas"
    property var routeArguments

    readonly property alias state: salesState
    readonly property alias drawer: drawer
    readonly property alias datePicker: picker

    readonly property alias csvExport: csvExport

    SalesScreenState {
        id: salesState
        onMessageRequested: (text, kind) => MyApp.showMessage(text, kind)
        onUndoOffered: MyApp.offerUndo(salesState, () => salesState.undoDelete())
    }
    // The next frame shows the cards: the program's start-up is over.
    readonly property bool cardsKnown: salesState.ready && Window.window !== null
    onCardsKnownChanged: if (cardsKnown) MyApp.salesShown(Window.window)
    Component.onCompleted: if (cardsKnown) MyApp.salesShown(Window.window)

    // Every sale of the box, whatever the search and range show.
    SalesCsvExport {
        id: csvExport
        platform: MyApp.platform
        onMessageRequested: (text, kind) => MyApp.showMessage(text, kind)
    }

    function openNewSale() {
        MyApp.navigator.push("/cart", {}, function(result) { salesState._loadSales() })
    }
    function openSale(row) {
        MyApp.navigator.push("/edit_sale", { "sale": salesState.saleAt(row) }, function(result) { salesState._loadSales() })
    }

    background: Rectangle { color: Theme.pageBackground }

    // One of the two total cards: label, icon and amount over all sales.
    component TotalCard: Rectangle {
        id: totalCard
        property string label
        property string iconName
        property string amount
        property color accent
        Layout.fillWidth: true
        implicitHeight: 96
        radius: Theme.radiusFloating
        color: Theme.white
        border.color: Theme.cardBorder
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 14
            spacing: 4
            RowLayout {
                spacing: 6
                Icon { name: totalCard.iconName; color: totalCard.accent; size: Theme.iconMedium }
                Label { text: totalCard.label; color: Theme.textSecondary; font.pixelSize: Theme.fontLabel }
            }
            Label {
                objectName: totalCard.objectName + "Amount"
                text: totalCard.amount
                font.pixelSize: Theme.fontHeadline
                font.bold: true
                color: totalCard.accent
            }
        }
    }

    header: ScreenHeader {
        title: "Ventas"
        leading: IconButton {
            id: menuButton
            objectName: "menuButton"
            iconName: "menu"
            label: "Abrir menú"
            onClicked: visualFocus ? drawer.openFromKeyboard() : drawer.open()
        }
        IconButton {
            objectName: "exportButton"
            iconName: "file_download"
            label: "Exportar CSV"
            // While an export runs the button spins and further presses are ignored.
            contentItem: Item {
                implicitWidth: Theme.icon
                implicitHeight: Theme.icon
                Icon { anchors.centerIn: parent; name: "file_download"; visible: !csvExport.running }
                BusyIndicator {
                    objectName: "exportBusy"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    running: csvExport.running
                    visible: running
                }
            }
            onClicked: csvExport.exportSalesToCSV()
        }
    }

    Item {
        id: body
        objectName: "salesBody"
        anchors.fill: parent
        opacity: 0
        // The entrance rises from a tenth of the body's height. The animation
        // drives the fraction, not the offset: an animation leaves the
        // binding in place, and one on the offset would bring the offset
        // back whenever the body is laid out again (as under a pushed screen).
        property real entranceShift: 1
        transform: Translate { y: body.entranceShift * body.height / 10 }

        Component.onCompleted: entrance.start()
        ParallelAnimation {
            id: entrance
            NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: 600; easing.type: Easing.InOutQuad }
            SequentialAnimation {
                PauseAnimation { duration: 200 }
                NumberAnimation { target: body; property: "entranceShift"; to: 0; duration: 400; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
            }
        }

        // No sale at all: the invitation to record the first one.
        ColumnLayout {
            objectName: "emptyState"
            visible: salesState.ready && !salesState.hasSales
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 120
                height: 120
                radius: 60
                color: Theme.orangePale
                border.color: Theme.orangeLight
                border.width: 2
                OutlinedCartIcon { objectName: "emptyStateIcon"; anchors.centerIn: parent; size: 64; color: Theme.orange }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                text: "¡Comienza tu primera venta!"
                font.pixelSize: Theme.fontHeadline
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                text: "Toca el botón + para agregar una nueva venta"
                color: Material.hintTextColor
                font.pixelSize: Theme.fontBody
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            objectName: "salesContent"
            visible: salesState.hasSales
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 12
                TotalCard {
                    objectName: "revenueCard"
                    label: "Ingresos Totales"
                    iconName: "trending_up"
                    amount: salesState.totalRevenueText
                    accent: Theme.green
                }
                TotalCard {
                    objectName: "profitCard"
                    label: "Ganancias"
                    iconName: "attach_money"
                    amount: salesState.totalProfitText
                    accent: Theme.blue
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "Buscar ventas..."
                    // Named as it reads on screen.
                    Accessible.name: placeholderText
                    leftPadding: 40
                    onTextChanged: salesState.searchText = text
                    Icon {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        color: Material.hintTextColor
                    }
                }
                IconButton {
                    objectName: "dateRangeButton"
                    iconName: "date_range"
                    iconColor: salesState.rangeSet ? Material.color(Material.Blue) : Material.foreground
                    label: "Filtrar por fechas"
                    background: Rectangle {
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: Theme.radiusSection
                        color: salesState.rangeSet ? Theme.bluePale : Theme.none
                    }
                    onClicked: picker.openPicker()
                }
                IconButton {
                    objectName: "clearRangeButton"
                    visible: salesState.rangeSet
                    iconName: "clear"
                    label: "Quitar filtro de fechas"
                    onClicked: salesState.clearDateRange()
                }
            }
            Label {
                objectName: "rangeLabel"
                visible: salesState.rangeSet
                text: salesState.rangeText
                color: Theme.blue
                font.pixelSize: Theme.fontLabel
            }

            ListView {
                id: list
                objectName: "salesList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: salesState.sales
                reuseItems: false
                bottomMargin: 96
                activeFocusOnTab: false
                // Cards play their entrance when the list first shows them.
                // After that its rows change in place (a filter, a load, a
                // deletion) or scroll into view, and new cards just appear.
                property bool entranceOver: false
                function closeEntrance() { if (count > 0) entranceOver = true }
                onMovementStarted: closeEntrance()
                Connections {
                    target: salesState.sales
                    function onRowsAboutToBeInserted() { list.closeEntrance() }
                    function onRowsAboutToBeRemoved() { list.closeEntrance() }
                    function onRowsAboutToBeMoved() { list.closeEntrance() }
                    function onRowsInserted() { Qt.callLater(list.restackCards) }
                    function onRowsMoved() { Qt.callLater(list.restackCards) }
                }
                // Screen readers read the cards in the order they were made
                // in; rows that change in place (a load, a filter) would be
                // read out of the order they show in.
                function restackCards() { ReadingOrder.arrangeRows(contentItem, "saleId") }
                delegate: SaleCard {
                    Component.onCompleted: Qt.callLater(list.restackCards)
                    playEntrance: !list.entranceOver
                    onClicked: root.openSale(index)
                    onDeleted: (saleId) => salesState._deleteSale(saleId)
                }
                ScrollBar.vertical: ScrollBar {}
            }
        }
    }

    FabDecoration {
        objectName: "newSaleFab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.floatingMargin
        width: 56
        height: 56
        IconButton {
            objectName: "newSaleButton"
            anchors.fill: parent
            background: null
            iconName: "add_shopping_cart"
            iconColor: Theme.white
            label: "Nueva Venta"
            ToolTip.delay: 0
            onClicked: root.openNewSale()
        }
    }

    DateRangePicker {
        id: picker
        objectName: "dateRangePicker"
        firstIsoDay: salesState.firstPickableDay
        onRangePicked: (first, last) => salesState.setDateRangeDays(first, last)
    }

    CustomDrawer {
        id: drawer
        mailLink: MyApp.contactMailLink
        // Framed again only for a keyboard user.
        onClosed: menuButton.forceActiveFocus(drawer.entryFocusReason)
    }

    // Keyboard: Ctrl+F goes to the search, Ctrl+N starts a new sale, while
    // this screen is the one showing.
    readonly property bool showing: StackView.status === StackView.Active && !drawer.opened
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: root.showing && salesState.hasSales
        onActivated: searchField.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    Shortcut {
        sequences: [StandardKey.New]
        enabled: root.showing
        onActivated: root.openNewSale()
    }
    // A sales screen opened from the drawer has no back arrow: Esc goes back.
    Shortcut {
        sequence: "Esc"
        enabled: root.showing && root.StackView.index > 0 && !picker.visible
        onActivated: MyApp.navigator.pop()
    }
    // Back from a screen opened from the drawer, the drawer is still open and
    // the keyboard goes back into it.
    StackView.onActivated: drawer.opened ? drawer.focusEntry() : forceActiveFocus()
}
