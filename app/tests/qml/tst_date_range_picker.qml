import QtQuick
import QtQuick.Controls
import QtTest
import Quilvo

// The date-range picker: days picked by clicking, "Guardar" hands back whole
// days as "yyyy-MM-dd", closing hands back nothing, days after today cannot
// be picked. (The weekday columns in many time zones: date_pickers_test.)
Item {
    id: root
    width: 480
    height: 720

    DateRangePicker {
        id: picker
        firstIsoDay: "2023-01-01"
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
        function iso(d) { return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) }
        function dayCell(d) {
            let cell = null
            tryVerify(function() { cell = findChild(picker.contentItem, "day_" + iso(d)); return cell !== null })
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
            compare(picked.signalArguments[0][0], iso(first))
            compare(picked.signalArguments[0][1], iso(today))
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
            verify(picker.selection.selectableDay(iso(today)))
            verify(!picker.selection.selectableDay(iso(tomorrow)))
            verify(!picker.selection.selectableDay("2022-12-31"))
            verify(picker.selection.selectableDay("2023-01-01"))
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
