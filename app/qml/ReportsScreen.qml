import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The reports (route "/reports"): the period chips, the six summary cards,
// the chart "Ingresos y ganancias", the top ten products, the weekday x hour
// grid and "Exportar informe". ReportsScreenState computes every figure and
// text; this file only lays them out.
Page {
    id: root
    objectName: "reportsScreen"
    title: "Informes"
    Accessible.name: title
    property var routeArguments

    readonly property alias state: reports

    ReportsScreenState {
        id: reports
        platform: MyApp.platform
        onMessageRequested: (text, kind) => MyApp.showMessage(text, kind)
    }

    Shortcut {
        sequence: "Esc"
        onActivated: MyApp.navigator.pop()
    }

    background: Rectangle { color: Theme.pageBackground }

    header: ScreenHeader { title: "Informes" }

    function trendColor(trend) {
        return trend > 0 ? Theme.green : trend < 0 ? Theme.red : Theme.textSecondary
    }
    function largest(list, key) {
        let most = 0
        for (let i = 0; i < list.length; ++i)
            if (isFinite(list[i][key]) && list[i][key] > most)
                most = list[i][key]
        return most
    }

    ScrollView {
        id: body
        objectName: "reportsBody"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: column.implicitHeight + 2 * Theme.pageMargin
        opacity: 0
        NumberAnimation on opacity {
            from: 0
            to: 1
            duration: 800
            easing.type: Easing.InOutQuad
        }
        // Tab and a screen reader's moves bring the focused chip or button into view,
        // with the whole block it belongs to when that fits.
        FocusInView { flickable: body.contentItem as Flickable; wholeUnder: column }

        ColumnLayout {
            id: column
            x: Theme.pageMargin
            y: Theme.pageMargin
            width: body.availableWidth - 2 * Theme.pageMargin
            spacing: Theme.spacingLarge

            Flow {
                objectName: "periodChips"
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                Repeater {
                    model: reports.periodNames
                    delegate: ReportChip {
                        required property int index
                        required property string modelData
                        objectName: "periodChip_" + index
                        text: modelData
                        chosen: reports.period === index
                        onClicked: index === ReportsScreenState.Custom ? picker.openPicker() : reports.period = index
                    }
                }
            }

            Label {
                objectName: "periodDays"
                text: reports.firstIsoDay + " – " + reports.lastIsoDay
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSmall
            }

            Label {
                objectName: "emptyReportLabel"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingSection
                visible: reports.ready && !reports.hasSales
                text: reports.emptyText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Theme.fontEmpty
                color: Material.hintTextColor
            }

            GridLayout {
                objectName: "summaryCards"
                Layout.fillWidth: true
                visible: reports.hasSales
                columns: Math.max(1, Math.min(6, Math.floor(column.width / 170)))
                columnSpacing: Theme.spacing
                rowSpacing: Theme.spacing
                Repeater {
                    model: reports.cards
                    delegate: Rectangle {
                        required property int index
                        required property var modelData
                        objectName: "summaryCard_" + index
                        Layout.fillWidth: true
                        implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacing
                        radius: Theme.radiusCard
                        color: Theme.white
                        border.color: Theme.cardBorder
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.name + ": " + modelData.value + ", " + modelData.change
                        Column {
                            id: cardColumn
                            anchors.fill: parent
                            anchors.margins: Theme.spacing
                            spacing: Theme.spacingTiny
                            Label { text: modelData.name; color: Theme.textSecondary; font.pixelSize: Theme.fontLabel }
                            Label {
                                objectName: "cardValue"
                                text: modelData.value
                                font.pixelSize: Theme.fontHeadline
                                font.bold: true
                                color: Theme.textPrimary
                            }
                            Label {
                                objectName: "cardChange"
                                text: modelData.change
                                font.pixelSize: Theme.fontCaption
                                color: root.trendColor(modelData.trend)
                            }
                        }
                    }
                }
            }

            ReportSection {
                objectName: "revenueChart"
                title: "Ingresos y ganancias"
                description: reports.chartDescription
                visible: reports.hasSales
                Row {
                    spacing: Theme.spacing
                    Repeater {
                        model: [{ "text": "Ingresos", "fill": Theme.blue }, { "text": "Ganancias", "fill": Theme.green },
                                { "text": "Periodo anterior", "fill": Theme.orange }]
                        delegate: Row {
                            required property var modelData
                            spacing: Theme.spacingTiny
                            Rectangle { width: 10; height: 10; radius: 2; color: modelData.fill; anchors.verticalCenter: parent.verticalCenter }
                            Label { text: modelData.text; font.pixelSize: Theme.fontCaption; color: Theme.textSecondary }
                        }
                    }
                }
                Switch {
                    id: tableSwitch
                    objectName: "chartTableSwitch"
                    text: "Ver como tabla"
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    // The style's knob is drawn with a shadow effect that the software
                    // renderer leaves out, so it vanished: a knob of plain shapes, blue
                    // on a pale blue track when on, white with a grey rim when off.
                    indicator: Rectangle {
                        implicitWidth: 40
                        implicitHeight: 16
                        x: tableSwitch.leftPadding
                        y: (tableSwitch.height - height) / 2
                        radius: height / 2
                        color: tableSwitch.checked ? Theme.blueBorder : Theme.outline
                        Rectangle {
                            width: 22
                            height: 22
                            radius: width / 2
                            anchors.verticalCenter: parent.verticalCenter
                            x: tableSwitch.checked ? parent.width - width : 0
                            color: tableSwitch.checked ? Theme.blue : Theme.white
                            border.width: tableSwitch.checked ? 0 : 1
                            border.color: Theme.fieldOutline
                            Behavior on x { NumberAnimation { duration: 120 } }
                        }
                    }
                    FocusRing {}
                }
                // The same figures as the bars, a row per bar, read cell by cell.
                Column {
                    objectName: "chartTable"
                    width: parent.width
                    visible: tableSwitch.checked
                    Accessible.role: Accessible.Table
                    Accessible.name: "Ingresos y ganancias, tabla"
                    // Rows are made only while the table shows: a hidden table would
                    // make four labels per bar again at every change of period.
                    Repeater {
                        model: tableSwitch.checked
                               ? [{ "title": "Periodo", "revenueText": "Ingresos", "profitText": "Ganancias",
                                    "previousRevenueText": "Periodo anterior" }].concat(reports.buckets)
                               : []
                        delegate: Row {
                            id: tableRow
                            required property int index
                            required property var modelData
                            objectName: "chartTableRow_" + index
                            Accessible.role: Accessible.Row
                            Repeater {
                                model: [tableRow.modelData.title, tableRow.modelData.revenueText,
                                        tableRow.modelData.profitText, tableRow.modelData.previousRevenueText]
                                // A label reads as static text whatever role it is given: the
                                // cell is the item around it, so that readers meet a table cell.
                                delegate: Item {
                                    required property int index
                                    required property string modelData
                                    width: index === 0 ? chart.width * 0.4 : chart.width * 0.2
                                    implicitHeight: cellText.implicitHeight
                                    height: implicitHeight
                                    Accessible.role: Accessible.Cell
                                    Accessible.name: modelData
                                    Label {
                                        id: cellText
                                        width: parent.width
                                        text: parent.modelData
                                        padding: Theme.spacingTiny
                                        font.pixelSize: Theme.fontSmall
                                        font.bold: tableRow.index === 0
                                        color: Theme.textPrimary
                                        elide: Text.ElideRight
                                        Accessible.ignored: true
                                    }
                                }
                            }
                        }
                    }
                }
                Item {
                    id: chart
                    width: parent.width
                    height: tableSwitch.checked ? 0 : 200
                    visible: !tableSwitch.checked
                    // The keyboard moves along the bars with the arrows (Home, End to the
                    // ends); the bar it is on shows its tip and is the chart's description.
                    objectName: "chartBars"
                    activeFocusOnTab: true
                    property int current: 0
                    // What a bar says: in its accessible name, its tip and the description.
                    function barText(bucket) {
                        return bucket ? bucket.title + ": ingresos " + bucket.revenueText + ", ganancias " + bucket.profitText : ""
                    }
                    readonly property string currentText: barText(reports.buckets[Math.min(current, reports.buckets.length - 1)])
                    Accessible.role: Accessible.Chart
                    Accessible.name: "Ingresos y ganancias"
                    Accessible.description: activeFocus ? currentText : reports.chartDescription
                    Keys.onLeftPressed: current = Math.max(0, current - 1)
                    Keys.onRightPressed: current = Math.min(reports.buckets.length - 1, current + 1)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Home) { current = 0; event.accepted = true }
                        else if (event.key === Qt.Key_End) { current = reports.buckets.length - 1; event.accepted = true }
                    }
                    FocusRing { shown: chart.activeFocus; radiusOfRing: Theme.radiusSmall }
                    readonly property real most: Math.max(root.largest(reports.buckets, "revenue"),
                                                          root.largest(reports.buckets, "previousRevenue"), 1)
                    readonly property real slot: reports.buckets.length > 0 ? width / reports.buckets.length : width
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                    Repeater {
                        model: reports.buckets
                        delegate: Item {
                            id: bucket
                            required property int index
                            required property var modelData
                            objectName: "chartBar_" + index
                            x: index * chart.slot
                            width: chart.slot
                            height: chart.height
                            function barHeight(amount) {
                                return isFinite(amount) && amount > 0 ? chart.height * amount / chart.most : 0
                            }
                            Accessible.role: Accessible.ListItem
                            Accessible.name: chart.barText(modelData)
                            Rectangle {
                                x: bucket.width * 0.1
                                width: bucket.width * 0.4
                                anchors.bottom: parent.bottom
                                height: bucket.barHeight(bucket.modelData.revenue)
                                color: Theme.blue
                            }
                            Rectangle {
                                x: bucket.width * 0.5
                                width: bucket.width * 0.4
                                anchors.bottom: parent.bottom
                                height: bucket.barHeight(bucket.modelData.profit)
                                color: Theme.green
                            }
                            // The previous period's revenue: one dash per bar, a dashed line along the chart.
                            Rectangle {
                                x: bucket.width * 0.15
                                width: bucket.width * 0.7
                                height: 2
                                y: chart.height - bucket.barHeight(bucket.modelData.previousRevenue) - 1
                                color: Theme.orange
                                visible: bucket.barHeight(bucket.modelData.previousRevenue) > 0
                            }
                        }
                    }
                    // One hover handler and one tip for the whole chart, not one per bar: a
                    // change of period then makes only the bars' plain shapes.
                    HoverHandler { id: chartHover }
                    readonly property int tipIndex: chartHover.hovered
                                                    ? Math.min(Math.floor(chartHover.point.position.x / slot), reports.buckets.length - 1)
                                                    : (activeFocus ? current : -1)
                    ToolTip {
                        id: chartTip
                        objectName: "chartTip"
                        readonly property var bucket: chart.tipIndex >= 0 ? reports.buckets[chart.tipIndex] : undefined
                        visible: bucket !== undefined
                        text: chart.barText(bucket)
                        x: Math.max(0, Math.min(chart.width - width, (chart.tipIndex + 0.5) * chart.slot - width / 2))
                        y: -height - Theme.spacingTiny
                    }
                }
            }

            ReportSection {
                objectName: "topProducts"
                title: "Productos más vendidos"
                description: reports.topProductsDescription
                visible: reports.hasSales
                Flow {
                    width: parent.width
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: reports.topOrderNames
                        delegate: ReportChip {
                            required property int index
                            required property string modelData
                            objectName: "topOrderChip_" + index
                            text: modelData
                            chosen: reports.topOrder === index
                            onClicked: reports.topOrder = index
                        }
                    }
                }
                Repeater {
                    id: topRows
                    model: reports.topProducts
                    readonly property real most: Math.max(root.largest(reports.topProducts, "value"), 1)
                    delegate: Item {
                        required property int index
                        required property var modelData
                        objectName: "topProduct_" + index
                        width: parent.width
                        height: 28
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.name + ": " + modelData.valueText
                        Label {
                            id: productName
                            width: parent.width * 0.3
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSmall
                        }
                        Rectangle {
                            id: productBar
                            anchors.left: productName.right
                            anchors.leftMargin: Theme.spacingSmall
                            anchors.verticalCenter: parent.verticalCenter
                            height: 16
                            radius: Theme.radiusSmall
                            color: Theme.blueLight
                            width: isFinite(modelData.value) && modelData.value > 0
                                   ? (parent.width * 0.5) * modelData.value / topRows.most : 0
                        }
                        Label {
                            anchors.left: productBar.right
                            anchors.leftMargin: Theme.spacingSmall
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.valueText
                            font.pixelSize: Theme.fontSmall
                            color: Theme.textSecondary
                        }
                    }
                }
            }

            ReportSection {
                objectName: "hourGrid"
                title: "¿Cuándo se vende?"
                description: reports.hourGridDescription
                visible: reports.hasSales
                Grid {
                    id: grid
                    columns: 25
                    spacing: 2
                    readonly property real cell: Math.max(8, Math.min(28, (parent.width - 24) / 24 - 2))
                    // Read from the state once per report: each cell reading the list
                    // itself would convert all 168 cells for each of them.
                    readonly property var cells: reports.hourCells
                    Repeater {
                        model: 7 * 25
                        delegate: Item {
                            required property int index
                            readonly property int row: Math.floor(index / 25)
                            readonly property int hour: index % 25 - 1
                            readonly property var cellData: hour >= 0 ? grid.cells[row * 24 + hour] : null
                            width: hour < 0 ? 20 : grid.cell
                            height: grid.cell
                            Label {
                                visible: parent.hour < 0
                                anchors.centerIn: parent
                                text: reports.weekdayInitials[parent.row]
                                font.pixelSize: Theme.fontCaption
                                color: Theme.textSecondary
                            }
                            Rectangle {
                                visible: parent.hour >= 0
                                anchors.fill: parent
                                radius: 2
                                color: Theme.chipFill
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 2
                                    color: Theme.blue
                                    opacity: parent.parent.cellData ? parent.parent.cellData.shade : 0
                                }
                            }
                        }
                    }
                }
                Label {
                    objectName: "busiestHour"
                    text: reports.busiestHourText
                    font.pixelSize: Theme.fontSmall
                    color: Theme.textPrimary
                }
            }

            Button {
                objectName: "exportReportButton"
                text: "Exportar informe"
                Accessible.name: text
                font.capitalization: Font.MixedCase
                focusPolicy: Qt.StrongFocus
                enabled: !reports.exporting
                onClicked: reports._exportReport()
                Material.foreground: Theme.white
                background: Rectangle {
                    implicitHeight: 40
                    radius: Theme.radiusControl
                    color: parent.enabled ? Theme.blue : Theme.textDisabled
                }
                FocusRing {}
            }
        }
    }

    DateRangePicker {
        id: picker
        objectName: "dateRangePicker"
        onRangePicked: (first, last) => reports.setCustomRangeDays(first, last)
    }
}
