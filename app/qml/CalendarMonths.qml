import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The calendar of both date pickers: the weekday initials (Monday first) and
// a scrolling list of month blocks, each titled "diciembre de 2026" and laid
// out in whole weeks, a day under its own weekday. What a tap does, and which
// days are drawn as chosen, is the `selection`'s business (a DaySelection or
// a DateRangeSelection). Days travel as "yyyy-MM-dd" texts only.
//
// Each day cell is named "day_yyyy-MM-dd"; blank cells before the 1st and
// after the last day keep their place in the grid.
//
// The keyboard: focusDay() puts the focus on a day; the arrow keys move it a
// day or a week, scrolling the list along; Tab leaves for the buttons, as
// only the focused day is in the Tab chain. Space or Enter picks it.
ColumnLayout {
    id: root

    required property CalendarSelection selection
    readonly property int cellHeight: 44

    // Shows the month of `isoDay` (clamped to the selectable months).
    function showMonthOf(isoDay) {
        pinnedMonth = selection.monthIndexOf(isoDay)
        pinMonth()
    }

    // The month showMonthOf() asked for, kept in view while the calendar
    // settles into its height (a picker lays it out after opening) until the
    // user scrolls.
    property int pinnedMonth: -1
    function pinMonth() {
        // Twice: the first pass makes the month blocks around it, whose
        // heights the second pass needs to place it.
        months.positionViewAtIndex(pinnedMonth, ListView.Beginning)
        months.positionViewAtIndex(pinnedMonth, ListView.Beginning)
    }

    // The keyboard's day: the one day in the Tab chain, so that Tab leaves
    // the calendar for the buttons; the arrow keys move it.
    property string keyDay: ""
    // The day with the keyboard focus, "" while the focus is elsewhere.
    property string focusedIsoDay: ""
    // Set while the keyboard's day waits for its cell to be made.
    property bool focusPending: false

    // Gives the keyboard focus to `isoDay`, its month brought into view.
    function focusDay(isoDay) {
        keyDay = isoDay
        const index = selection.monthIndexOf(isoDay)
        // A month kept in view gives way to the focused day's.
        if (pinnedMonth >= 0 && pinnedMonth !== index)
            showMonthOf(isoDay)
        if (!months.itemAtIndex(index))
            months.positionViewAtIndex(index, ListView.Contain)
        const block = months.itemAtIndex(index)
        const cell = block ? block.cellOf(isoDay) : null
        focusPending = cell === null
        if (cell)
            cell.takeFocus()
    }
    // Enter's part in a picker that accepts with it.
    function pickFocusedDay() {
        if (focusedIsoDay !== "")
            selection.pickDay(focusedIsoDay)
    }
    // Left and right go a day, up and down a week; true when the key is one of them.
    function moveFocus(fromIsoDay, key) {
        const steps = { [Qt.Key_Left]: -1, [Qt.Key_Right]: 1, [Qt.Key_Up]: -7, [Qt.Key_Down]: 7 }
        if (steps[key] === undefined)
            return false
        const target = selection.movedDay(fromIsoDay, steps[key])
        if (target !== "")
            focusDay(target)
        return true
    }
    // Scrolls the focused cell into view; a month still pinned shows it already.
    function reveal(cell, monthIndex) {
        if (monthIndex === pinnedMonth || months.height <= 0)
            return
        const top = cell.mapToItem(months.contentItem, 0, 0).y
        if (top < months.contentY)
            months.contentY = top
        else if (top + cell.height > months.contentY + months.height)
            months.contentY = top + cell.height - months.height
    }

    spacing: 0

    Row {
        id: weekdays
        objectName: "calendarWeekdays"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Repeater {
            model: root.selection.weekdayInitials
            Label {
                required property string modelData
                width: weekdays.width / 7
                topPadding: 8
                bottomPadding: 8
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                color: Material.hintTextColor
                font.pixelSize: Theme.fontCaption
            }
        }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

    ListView {
        id: months
        objectName: "calendarMonths"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.selection.monthCount
        cacheBuffer: 600
        keyNavigationEnabled: false
        onHeightChanged: if (root.pinnedMonth >= 0) root.pinMonth()
        onMovementStarted: root.pinnedMonth = -1
        ScrollBar.vertical: ScrollBar {}
        // Screen readers read the blocks in the order they were made in:
        // the month shown first, then the ones above it.
        function restackMonths() { ReadingOrder.arrangeRows(contentItem, "cells") }
        delegate: Column {
            id: monthBlock
            Component.onCompleted: Qt.callLater(months.restackMonths)
            required property int index
            readonly property var cells: root.selection.monthCells(index)
            objectName: "month_" + root.selection.monthTitle(index)
            function cellOf(isoDay) { return dayCells.itemAt(cells.indexOf(isoDay)) }
            width: ListView.view.width
            leftPadding: 8
            rightPadding: 8
            Label {
                leftPadding: 16
                topPadding: 12
                bottomPadding: 8
                text: root.selection.monthTitle(monthBlock.index)
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
            Grid {
                columns: 7
                Repeater {
                    id: dayCells
                    model: monthBlock.cells
                    delegate: Item {
                        id: dayCell
                        required property string modelData
                        readonly property string isoDay: modelData
                        readonly property bool blank: isoDay === ""
                        readonly property bool selectable: !blank && root.selection.selectableDay(isoDay)
                        // Reading `revision` makes these follow the selection.
                        readonly property bool edge: !blank && (root.selection.revision, root.selection.edgeDay(isoDay))
                        readonly property bool between: !blank && (root.selection.revision, root.selection.inRangeDay(isoDay))
                        objectName: blank ? "" : "day_" + isoDay
                        function takeFocus() { dayArea.forceActiveFocus(Qt.TabFocusReason) }
                        Component.onCompleted: if (root.focusPending && isoDay === root.keyDay) root.focusDay(isoDay)
                        width: (monthBlock.width - 16) / 7
                        height: root.cellHeight
                        Rectangle {
                            anchors.fill: parent
                            anchors.topMargin: 2
                            anchors.bottomMargin: 2
                            visible: dayCell.between
                            color: Theme.blueRange
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 36
                            height: 36
                            radius: 18
                            visible: dayCell.edge || dayArea.activeFocus
                            color: dayCell.edge ? Theme.blue : Theme.none
                            border.width: dayArea.activeFocus ? 2 : 0
                            border.color: Theme.blueDeep
                        }
                        Label {
                            objectName: "dayNumber"
                            // The day's button reads the whole date.
                            Accessible.ignored: true
                            anchors.centerIn: parent
                            visible: !dayCell.blank
                            text: dayCell.blank ? "" : Number(dayCell.isoDay.substring(8, 10))
                            color: dayCell.edge ? Theme.white : dayCell.selectable ? Material.foreground : Theme.textDisabled
                            font.pixelSize: Theme.fontSmall
                        }
                        MouseArea {
                            id: dayArea
                            anchors.fill: parent
                            enabled: dayCell.selectable
                            activeFocusOnTab: dayCell.selectable && dayCell.isoDay === root.keyDay
                            onActiveFocusChanged: {
                                if (activeFocus) {
                                    root.keyDay = dayCell.isoDay
                                    root.focusedIsoDay = dayCell.isoDay
                                    root.reveal(dayCell, monthBlock.index)
                                } else if (root.focusedIsoDay === dayCell.isoDay) {
                                    root.focusedIsoDay = ""
                                }
                            }
                            Keys.onPressed: (event) => event.accepted = root.moveFocus(dayCell.isoDay, event.key)
                            onClicked: root.selection.pickDay(dayCell.isoDay)
                            Keys.onSpacePressed: root.selection.pickDay(dayCell.isoDay)
                            Keys.onReturnPressed: root.selection.pickDay(dayCell.isoDay)
                            // A blank keeps its place in the grid, not in what a screen reader reads.
                            Accessible.ignored: dayCell.blank
                            Accessible.role: Accessible.Button
                            Accessible.name: dayCell.blank ? "" : root.selection.spokenDay(dayCell.isoDay)
                            // The chosen days (the range's ends and the days between) read as selected.
                            Accessible.selectable: !dayCell.blank
                            Accessible.selected: dayCell.edge || dayCell.between
                            Accessible.onPressAction: root.selection.pickDay(dayCell.isoDay)
                        }
                    }
                }
            }
        }
    }
}
