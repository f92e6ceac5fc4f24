import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// A full-window date-range picker in the blue colour scheme, in Spanish.
// openPicker() shows it with nothing selected, from `firstIsoDay` to today,
// the keyboard focus on today;
// "Guardar" emits rangePicked(first, last) with the first and last day as
// "yyyy-MM-dd" and closes; the close button or Escape dismisses it without a
// result.
Popup {
    id: root

    property alias firstIsoDay: rangeSelection.firstIsoDay
    readonly property alias selection: rangeSelection

    // Names the picker for screen readers, as a dialog's title does.
    readonly property string title: "Seleccionar intervalo"

    signal rangePicked(string first, string last)

    function openPicker() {
        rangeSelection.endToday()
        rangeSelection.reset()
        open()
        calendar.showMonthOf(rangeSelection.lastIsoDay)
        calendar.focusDay(rangeSelection.lastIsoDay)
    }
    function save() {
        if (!rangeSelection.canSave)
            return
        const first = rangeSelection.startIsoDay
        const last = rangeSelection.confirmedEndIsoDay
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

    DateRangeSelection { id: rangeSelection }

    // Enter presses the focused button, as in the dialogs; on a day it picks the day.
    FocusedButtonShortcut { focusItem: root.visible ? calendar.Window.activeFocusItem : null }

    background: Rectangle { color: Theme.white }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 128
            color: Theme.blue
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                ToolButton {
                    objectName: "pickerCloseButton"
                    contentItem: Icon { name: "close"; color: Theme.white }
                    Accessible.name: "Cerrar"
                    onClicked: root.close()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "pickerSaveButton"
                    flat: true
                    text: "Guardar"
                    enabled: rangeSelection.canSave
                    Material.foreground: Theme.white
                    Accessible.name: "Guardar"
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
                    color: Theme.white
                    opacity: 0.8
                    font.pixelSize: Theme.fontCaption
                }
                Label {
                    objectName: "pickerSelectionText"
                    text: rangeSelection.selectionText
                    color: Theme.white
                    font.pixelSize: Theme.fontPickedDay
                }
            }
        }

        CalendarMonths {
            id: calendar
            objectName: "pickerCalendar"
            Layout.fillWidth: true
            Layout.fillHeight: true
            selection: rangeSelection
        }
    }
}
