import QtQuick
import QtQuick.Controls
import QtTest
import Quilvo

// The date-range picker: days picked by clicking, "Guardar" hands back whole
// days, closing hands back nothing, days after today cannot be picked.
Item {
    id: root
    width: 480
    height: 720

    DateRangePicker {
        id: picker
        firstDay: new Date(2023, 0, 1)
    }

    SignalSpy {
        id: picked
        target: picker
        signalName: "rangePicked"
    }

    TestCase {
        name: "DateRangePicker"
        when: windowShown

        function pad(n) { return n < 10 ? "0" + n : "" + n }
        function dayName(d) { return "day_" + d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) }
        function dayCell(d) {
            let cell = null
            tryVerify(function() { cell = findChild(picker.contentItem, dayName(d)); return cell !== null })
            return cell
        }
        function openPicker() {
            picked.clear()
            picker.openPicker()
            tryVerify(function() { return picker.opened })
        }

        function cleanup() { picker.close() }

        function test_pickAndSave() {
            openPicker()
            const save = findChild(picker.contentItem, "pickerSaveButton")
            verify(!save.enabled)
            compare(findChild(picker.contentItem, "pickerSelectionText").text,
                    "Fecha de inicio – Fecha de finalización")

            const today = new Date()
            const first = new Date(today.getFullYear(), today.getMonth(), 1)
            mouseClick(dayCell(first))
            verify(save.enabled)
            mouseClick(dayCell(today))
            mouseClick(save)

            compare(picked.count, 1)
            const start = picked.signalArguments[0][0]
            const end = picked.signalArguments[0][1]
            compare(start.getFullYear(), first.getFullYear())
            compare(start.getMonth(), first.getMonth())
            compare(start.getDate(), 1)
            compare(end.getDate(), today.getDate())
            compare(end.getMonth(), today.getMonth())
            tryVerify(function() { return !picker.visible })
        }

        function test_closeGivesNothing() {
            openPicker()
            mouseClick(dayCell(new Date()))
            mouseClick(findChild(picker.contentItem, "pickerCloseButton"))
            tryVerify(function() { return !picker.visible })
            compare(picked.count, 0)
        }

        function test_noDayAfterToday() {
            openPicker()
            const today = new Date()
            const tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1)
            verify(picker.selection.isSelectable(today))
            verify(!picker.selection.isSelectable(tomorrow))
            verify(!picker.selection.isSelectable(new Date(2022, 11, 31)))
            verify(picker.selection.isSelectable(new Date(2023, 0, 1)))
            if (tomorrow.getMonth() === today.getMonth()) {
                mouseClick(dayCell(tomorrow))
                verify(!picker.selection.canSave)
            }
        }

        // Reopening forgets the last selection.
        function test_reopenStartsEmpty() {
            openPicker()
            mouseClick(dayCell(new Date()))
            picker.close()
            openPicker()
            verify(!picker.selection.canSave)
        }
    }
}
