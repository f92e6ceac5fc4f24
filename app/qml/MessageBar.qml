import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilvo

// The window's message bar. show(text, kind):
//   ""        neutral dark bar across the bottom edge
//   "alert"   red bar floating above the bottom edge, text only
//   "error"   red floating bar, 16 px margin, radius 12, white error icon
//   "success" green floating bar, 16 px margin, radius 12, white check icon
// A new message replaces the one showing; each stays `showingMilliseconds`
// (four seconds; tests shorten it, counted again from the change).
// While `undoOffered` holds, the bar carries a "Deshacer" button (also
// Ctrl+Z); pressing it fires undoRequested() and hides the bar.
// `clearance` is the height the bar takes up from the bottom edge while it
// shows (0 when hidden): floating buttons rise by it so the bar never covers
// them.
Item {
    id: root
    anchors.fill: parent

    property string text
    property string kind
    // The error and success bars carry an icon and round corners.
    readonly property bool withIcon: kind === "error" || kind === "success"
    readonly property bool floating: withIcon || kind === "alert"
    readonly property bool showing: bar.shown
    readonly property real clearance: bar.shown ? bar.height + bar.anchors.bottomMargin : 0
    property bool undoOffered: false
    property int showingMilliseconds: 4000
    onShowingMillisecondsChanged: if (hideTimer.running) hideTimer.restart()
    readonly property bool undoShowing: bar.shown && undoOffered
    signal undoRequested()

    function show(messageText, messageKind) {
        root.text = messageText
        root.kind = messageKind || ""
        bar.shown = true
        hideTimer.restart()
    }

    function undo() {
        if (!root.undoShowing) return
        root.undoRequested()  // before hiding, which lets the undo go
        bar.shown = false
    }

    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: root.undoShowing
        onActivated: root.undo()
    }

    Timer {
        id: hideTimer
        interval: root.showingMilliseconds
        onTriggered: bar.shown = false
    }

    Rectangle {
        id: bar
        property bool shown: false
        objectName: "messageBarPanel"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.floating ? 16 : 0
        height: Math.max(48, row.implicitHeight + 28)
        radius: root.withIcon ? 12 : (root.floating ? 4 : 0)
        color: root.kind === "success" ? Theme.green : root.floating ? Theme.red : Theme.messageNeutral
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            Icon {
                objectName: "messageBarIcon"
                visible: root.withIcon
                name: root.kind === "success" ? "check_circle" : "error"
                color: Theme.white
                size: Theme.iconLarge
            }
            Label {
                objectName: "messageBarText"
                Layout.fillWidth: true
                text: root.text
                color: Theme.white
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }
            ToolButton {
                id: undoButton
                objectName: "messageBarUndo"
                visible: root.undoOffered
                text: "Deshacer"
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                contentItem: Label {
                    text: undoButton.text
                    color: Theme.white
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                FocusRing { radiusOfRing: Theme.radiusSmall }
                onClicked: root.undo()
            }
        }
    }
}
