import QtQuick
import QtTest
import Quilvo

// The window's message bar: look per kind, replacement and timeout.
Item {
    width: 480
    height: 320

    MessageBar { id: bar }

    TestCase {
        name: "MessageBar"
        when: windowShown

        function panel() { return findChild(bar, "messageBarPanel") }

        function test_kinds_data() {
            return [
                { tag: "success", kind: "success", colour: "#43A047", margin: 16, radius: 12, icon: "check_circle" },
                { tag: "error", kind: "error", colour: "#E53935", margin: 16, radius: 12, icon: "error" },
                { tag: "alert", kind: "alert", colour: "#E53935", margin: 16, radius: 4, icon: "" },
                { tag: "neutral", kind: "", colour: "#323232", margin: 0, radius: 0, icon: "" },
            ]
        }

        function test_kinds(data) {
            bar.show("Venta guardada", data.kind)
            compare(findChild(bar, "messageBarText").text, "Venta guardada")
            verify(Qt.colorEqual(panel().color, data.colour))
            compare(panel().anchors.bottomMargin, data.margin)
            compare(panel().radius, data.radius)
            tryVerify(function() { return panel().visible })
            const icon = findChild(bar, "messageBarIcon")
            compare(icon.visible, data.icon !== "")
            if (data.icon !== "") {
                compare(icon.name, data.icon)
                verify(Qt.colorEqual(icon.color, "white"))
                // The text begins 12 px right of the icon.
                const text = findChild(bar, "messageBarText")
                compare(text.x - (icon.x + icon.width), 12)
            }
            // What the floating buttons rise by: the bar and the gap below it.
            compare(bar.clearance, panel().height + data.margin)
        }

        function test_newMessageReplacesTheOldOneAndHides() {
            bar.show("Venta eliminada", "alert")
            bar.show("Venta guardada", "")
            compare(findChild(bar, "messageBarText").text, "Venta guardada")
            verify(bar.showing)
            tryVerify(function() { return !panel().visible }, 6000)
            compare(bar.clearance, 0)
        }
    }
}
