import QtQuick

// Scrolls `flickable` so that the item holding the keyboard focus inside it
// shows: Tab, or a screen reader moving the focus, never leaves the focused
// control out of sight. With `wholeUnder` set, the child of that item which
// holds the focus (a list's delegate, a block of a page) is brought into view
// whole when it fits, so that what the control belongs to shows with it;
// `coveredBelow` is the height at the bottom that something drawn over the
// flickable hides. Draws nothing.
//
//   FocusInView { flickable: lines; wholeUnder: lines.contentItem; coveredBelow: lines.bottomMargin }
QtObject {
    id: keeper
    required property Flickable flickable
    property Item wholeUnder: null
    property real coveredBelow: 0

    function bringFocusIntoView() {
        const content = flickable.contentItem
        const focused = flickable.Window.activeFocusItem
        let inside = focused
        while (inside && inside !== content)
            inside = inside.parent
        if (!inside)
            return
        const shown = flickable.height - coveredBelow
        let at = focused
        let unit = focused
        while (wholeUnder && unit && unit.parent !== wholeUnder)
            unit = unit.parent
        if (unit && wholeUnder && unit.height <= shown)
            at = unit
        const top = at.mapToItem(content, 0, 0).y
        if (top < flickable.contentY)
            flickable.contentY = top
        else if (top + at.height > flickable.contentY + shown)
            flickable.contentY = top + at.height - shown
    }

    readonly property Connections focusMoves: Connections {
        target: keeper.flickable.Window.window
        function onActiveFocusItemChanged() { keeper.bringFocusIntoView() }
    }
}
