import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// A date picker for one day, in Spanish, built on the same calendar as the
// date-range picker. openPicker(isoDay) shows the days from `firstIsoDay` to
// today with `isoDay` chosen and its month in view; a day outside them is not
// chosen, the nearest selectable month is shown and "Aceptar" waits for a
// tap. The keyboard focus starts on the chosen day, or on the nearest day
// there is to choose (today for a day yet to come). "Aceptar"
// (or Enter, which first chooses the focused day) emits
// dayPicked("yyyy-MM-dd") and closes; "Cancelar" or Escape closes without a
// result.
DialogFrame {
    id: root

    property alias firstIsoDay: daySelection.firstIsoDay
    readonly property alias selection: daySelection

    signal dayPicked(string isoDay)

    function openPicker(isoDay) {
        daySelection.endToday()
        daySelection.preselectDay(isoDay)
        open()
        calendar.showMonthOf(isoDay)
        calendar.focusDay(daySelection.nearestDay(isoDay))
    }
    function acceptDay() {
        if (daySelection.canSave)
            accept()
    }

    width: Math.min(parent ? parent.width - 32 : 360, 380)
    height: Math.min(parent ? parent.height - 32 : 600, 620)
    // Drawn by the header below; the title names the dialog for screen readers.
    title: "Seleccionar fecha"
    padding: 0
    topPadding: 0
    Material.accent: Material.Blue
    Material.primary: Material.Blue

    DaySelection { id: daySelection }

    header: Rectangle {
        implicitHeight: 104
        color: Theme.blue
        radius: 8
        // Square lower corners under the rounded upper ones.
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 8; color: parent.color }
        Column {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.bottomMargin: 16
            spacing: 6
            Label {
                text: "Seleccionar fecha"
                color: Theme.white
                opacity: 0.8
                font.pixelSize: Theme.fontCaption
            }
            Label {
                objectName: "dayPickerSelectionText"
                text: daySelection.selectionText
                color: Theme.white
                font.pixelSize: Theme.fontPickedDay
            }
        }
    }

    contentItem: CalendarMonths {
        id: calendar
        objectName: "dayPickerCalendar"
        selection: daySelection
    }

    buttons: [
        Button {
            id: cancelButton
            objectName: "dayPickerCancelButton"
            text: "Cancelar"
            flat: true
            Accessible.name: "Cancelar"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        },
        Button {
            id: acceptButton
            objectName: "dayPickerAcceptButton"
            text: "Aceptar"
            flat: true
            enabled: daySelection.canSave
            Accessible.name: "Aceptar"
            // Enabled only with a day chosen. The accept role puts it on the
            // right of "Cancelar", as in the screen's other dialogs.
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    ]
    onAccepted: dayPicked(daySelection.selectedIsoDay)
    onRejected: close()
    // Enter on a day chooses it and accepts; on a button it presses the button.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.opened && !root.pressesFocusedButton
        onActivated: {
            calendar.pickFocusedDay()
            root.acceptDay()
        }
    }
}
