import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// The window: one StackView driven by MyApp.navigator, and the window's
// message bar, which outlives the screen that asked for it.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    minimumWidth: 420
    minimumHeight: 560
    visible: true
    title: MyApp.title

    // Read by FabDecoration: how far the floating buttons rise above the bar.
    readonly property real messageBarClearance: messageBar.clearance

    StackView {
        id: stack
        objectName: "screenStack"
        anchors.fill: parent
    }

    Connections {
        target: MyApp.navigator
        function onPushRequested(component, properties) { stack.push(component, properties) }
        function onPopRequested() { stack.pop() }
        function onResetRequested(component, properties) {
            stack.clear(StackView.Immediate)
            stack.push(component, properties, StackView.Immediate)
        }
    }

    // Enter presses the focused button, as Space does.
    FocusedButtonShortcut { focusItem: window.activeFocusItem }

    MessageBar {
        id: messageBar
        objectName: "messageBar"
        z: 1000
        undoOffered: MyApp.undoOffered
        onUndoRequested: MyApp.undo()
        // Gone from view, the message's undo goes with it.
        onShowingChanged: if (!showing) MyApp.forgetUndo()
    }

    Connections {
        target: MyApp
        function onMessageRequested(text, kind) { messageBar.show(text, kind) }
    }
}
