import QtQuick

// Enter presses the focused button, as Space does; a text field keeps its
// Enter. The window sets one for its screens and every dialog's button row
// one for its dialog: a modal dialog blocks the shortcuts of what lies behind
// it, the window's too.
//
//   FocusedButtonShortcut { focusItem: window.activeFocusItem }
Shortcut {
    // The item with the keyboard focus, or null where this shortcut has no say.
    property Item focusItem
    readonly property Item button: {
        const item = focusItem
        // What every AbstractButton has, and no text field.
        return item && item.autoRepeat !== undefined && item.checkable !== undefined ? item : null
    }
    sequences: ["Return", "Enter"]
    enabled: button !== null && button.enabled
    onActivated: button.clicked()
}
