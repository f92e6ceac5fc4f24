import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// A full-window date-range picker in the blue colour scheme, in Spanish.
// openPicker() shows it with nothing selected; "Guardar" emits
// rangePicked(first, last) (days at midnight, local time) and closes; the
// close button or Escape dismisses it without a result.
Popup {
    id: root

    property alias firstDay: selection.firstDay
    readonly property alias selection: selection
    readonly property var spanish: Qt.locale("es_ES")

    signal rangePicked(date first, date last)

    function openPicker() {
        selection.lastDay = new Date()
        selection.reset()
        open()
        months.positionViewAtEnd()
    }
    function save() {
        if (!selection.canSave)
            return
        const first = selection.start
        const last = selection.confirmedEnd()
        close()
        rangePicked(first, last)
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 400
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    Material.accent: Material.Blue
    Material.primary: Material.Blue

    DateRangeSelection { id: selection }

    background: Rectangle { color: "white" }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 128
            color: "#1E88E5"
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                ToolButton {
                    objectName: "pickerCloseButton"
                    contentItem: Icon { name: "close"; color: "white" }
                    onClicked: root.close()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "pickerSaveButton"
                    flat: true
                    text: "Guardar"
                    enabled: selection.canSave
                    Material.foreground: "white"
                    onClicked: root.save()
                }
            }
            Column {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.leftMargin: 64
                anchors.bottomMargin: 16
                spacing: 6
                Label {
                    text: "Seleccionar intervalo"
                    color: "white"
                    opacity: 0.8
                    font.pixelSize: 12
                }
                Label {
                    objectName: "pickerSelectionText"
                    text: selection.selectionText
                    color: "white"
                    font.pixelSize: 24
                }
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            locale: root.spanish
            delegate: Label {
                required property string narrowName
                text: narrowName.toUpperCase()
                horizontalAlignment: Text.AlignHCenter
                color: Material.hintTextColor
                font.pixelSize: 12
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#E0E0E0" }

        ListView {
            id: months
            objectName: "pickerMonths"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: selection.monthCount
            cacheBuffer: 600
            delegate: Column {
                id: monthBlock
                required property int index
                readonly property date firstOfMonth: selection.monthAt(index)
                width: ListView.view.width
                padding: 8
                Label {
                    leftPadding: 16
                    topPadding: 12
                    bottomPadding: 8
                    text: selection.monthTitle(monthBlock.index)
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                MonthGrid {
                    // The grid sizes its 7 x 6 cells from its own size.
                    width: monthBlock.width - 16
                    height: 6 * 44
                    month: monthBlock.firstOfMonth.getMonth()
                    year: monthBlock.firstOfMonth.getFullYear()
                    locale: root.spanish
                    delegate: Item {
                        id: dayCell
                        required property var model
                        readonly property date day: model.date
                        readonly property bool inMonth: model.month === monthBlock.firstOfMonth.getMonth()
                        readonly property bool selectable: inMonth && selection.isSelectable(day)
                        // Reading start and end makes the bindings follow the selection.
                        readonly property bool edge: inMonth && (selection.start, selection.end, selection.isEdge(day))
                        readonly property bool between: inMonth && (selection.start, selection.end, selection.isInRange(day))
                        objectName: inMonth ? "day_" + Qt.formatDate(day, "yyyy-MM-dd") : ""
                        implicitWidth: 44
                        implicitHeight: 44
                        visible: inMonth
                        Rectangle {
                            anchors.fill: parent
                            anchors.topMargin: 2
                            anchors.bottomMargin: 2
                            visible: dayCell.between
                            color: "#BBDEFB"
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 36
                            height: 36
                            radius: 18
                            visible: dayCell.edge
                            color: "#1E88E5"
                        }
                        Label {
                            anchors.centerIn: parent
                            text: dayCell.model.day
                            color: dayCell.edge ? "white" : dayCell.selectable ? Material.foreground : "#BDBDBD"
                            font.pixelSize: 14
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: dayCell.selectable
                            onClicked: selection.pick(dayCell.day)
                        }
                    }
                }
            }
        }
    }
}
