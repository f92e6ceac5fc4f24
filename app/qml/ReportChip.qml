import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// A choice chip of the reports screen: its text as written, filled blue
// while chosen. Reached with Tab, pressed with Space or Enter.
//
//   ReportChip { text: "Hoy"; chosen: state.period === 0; onClicked: ... }
Button {
    id: chip
    property bool chosen: false

    flat: true
    // Checkable, so that readers say whether the chip is chosen; a press
    // leaves the choice to `chosen`.
    checkable: true
    checked: chosen
    onToggled: checked = Qt.binding(() => chip.chosen)
    focusPolicy: Qt.StrongFocus
    font.capitalization: Font.MixedCase
    font.pixelSize: Theme.fontSmall
    Material.foreground: chosen ? Theme.white : Theme.textPrimary
    Accessible.role: Accessible.Button
    Accessible.name: text
    background: Rectangle {
        implicitHeight: 36
        radius: height / 2
        color: chip.chosen ? Theme.blue : Theme.chipFill
    }
    FocusRing { radiusOfRing: chip.height / 2 }
}
