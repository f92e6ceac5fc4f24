import QtQuick
import QtQuick.Templates as T

// Enter presses the focused button, as Space does; a text field keeps its
// Enter. The window sets one for its screens and every dialog's button row
// one for its dialog: a modal dialog blocks the shortcuts of what lies behind
// it, the window's too.
//
//   FocusedButtonShortcut { focusItem: window.activeFocusItem }
Shortcut {
    // The item with the keyboard focus, or null where this shortcut has no say.
    property Item focusItem
    readonly property T.AbstractButton button: focusItem instanceof T.AbstractButton ? focusItem : null
    sequences: ["Return", "Enter"]
    enabled: button !== null && button.enabled
    onActivated: button.clicked()
}
