import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilvo

// A quantity between a minus and a plus button: the new-sale screen's rows,
// the edit-sale screen's lines and its add-product dialog. `boxed` frames the
// number, `large` draws round buttons around a big number (the dialog's look).
// The buttons are named "minusButton" and "plusButton" after `objectNamePrefix`
// (e.g. "dialog" gives "dialogMinusButton").
//
//   QuantityStepper {
//       quantity: row.quantity
//       onDecreased: state._decrement(row.index)
//       onIncreased: state._increment(row.index)
//   }
RowLayout {
    id: root
    property var quantity
    property string decreaseLabel: "Disminuir cantidad"
    property string increaseLabel: "Aumentar cantidad"
    // What the buttons act on, told to screen readers after their name.
    property string subject
    property bool canDecrease: true
    property bool boxed: false
    property bool large: false
    property string objectNamePrefix
    property int quantityMinimumWidth: 24

    signal decreased()
    signal increased()

    readonly property string minusName: objectNamePrefix === "" ? "minusButton" : objectNamePrefix + "MinusButton"
    readonly property string plusName: objectNamePrefix === "" ? "plusButton" : objectNamePrefix + "PlusButton"
    readonly property string quantityName: objectNamePrefix === "" ? "quantityLabel" : objectNamePrefix + "QuantityLabel"

    component SmallStep: IconButton {
        Accessible.description: root.subject
    }
    component LargeStep: RoundButton {
        id: step
        property string iconName
        property color iconColor
        contentItem: Icon { name: step.iconName; color: step.enabled ? step.iconColor : Theme.textDisabled }
    }

    Loader {
        sourceComponent: root.large ? largeMinus : smallMinus
        Component {
            id: smallMinus
            SmallStep {
                objectName: root.minusName
                enabled: root.canDecrease
                iconName: "remove_circle_outline"
                iconColor: Theme.red
                label: root.decreaseLabel
                onClicked: root.decreased()
            }
        }
        Component {
            id: largeMinus
            LargeStep {
                objectName: root.minusName
                enabled: root.canDecrease
                iconName: "remove"
                iconColor: Theme.red
                Accessible.name: root.decreaseLabel
                onClicked: root.decreased()
            }
        }
    }
    Rectangle {
        visible: root.boxed
        implicitWidth: Math.max(40, boxedQuantity.implicitWidth + 16)
        implicitHeight: 32
        radius: Theme.radiusControl
        border.color: Theme.outline
        Label {
            id: boxedQuantity
            objectName: root.boxed ? root.quantityName : ""
            anchors.centerIn: parent
            text: root.quantity
            font.bold: true
            font.pixelSize: Theme.fontBody
        }
    }
    Label {
        visible: !root.boxed
        objectName: root.boxed ? "" : root.quantityName
        text: root.quantity
        font.pixelSize: root.large ? Theme.fontQuantity : Theme.fontEmphasis
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        Layout.minimumWidth: root.quantityMinimumWidth
    }
    Loader {
        sourceComponent: root.large ? largePlus : smallPlus
        Component {
            id: smallPlus
            SmallStep {
                objectName: root.plusName
                iconName: "add_circle_outline"
                iconColor: Theme.green
                label: root.increaseLabel
                onClicked: root.increased()
            }
        }
        Component {
            id: largePlus
            LargeStep {
                objectName: root.plusName
                iconName: "add"
                iconColor: Theme.green
                Accessible.name: root.increaseLabel
                onClicked: root.increased()
            }
        }
    }
}
