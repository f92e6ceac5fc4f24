import QtQuick
import Quilvo

// The keyboard focus mark: a blue frame around its parent while the parent
// has focus from the keyboard (Tab, Ctrl+F, ...). Place it inside a control:
//
//   ToolButton { ...; FocusRing {} }
//
// `shown` defaults to the parent control's visual focus.
Rectangle {
    objectName: "focusRing"
    property bool shown: parent && parent.visualFocus === true
    property real radiusOfRing: Theme.radiusControl

    anchors.fill: parent
    anchors.margins: -2
    z: 100
    radius: radiusOfRing
    color: Theme.none
    border.width: 2
    border.color: Theme.blue
    visible: shown
    // Drawing only: the control it frames carries the name, and screen
    // readers pass over the ring; the name only labels it in inspection tools.
    Accessible.ignored: true
    Accessible.name: "Marco de foco"
}
