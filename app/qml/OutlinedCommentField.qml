import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// The comment field of the new-sale and edit-sale screens: outlined, two
// lines high, Enter types a line break and the text scrolls inside past the
// second line. Its label sits on the frame's top edge and stays there while
// text is typed, which a placeholder would not. `labelBackground` is the
// colour behind the field, drawn under the label to cut the frame.
//
//   OutlinedCommentField { label: "Comentario"; labelBackground: Theme.white; text: ... }
FocusScope {
    id: root
    property string label
    property color labelBackground: Theme.pageBackground
    property alias text: field.text

    implicitHeight: scroll.height

    ScrollView {
        id: scroll
        objectName: "commentScroll"
        width: parent.width
        height: 2 * metrics.lineSpacing + field.topPadding + field.bottomPadding
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: field
            objectName: "commentField"
            focus: true
            wrapMode: TextEdit.Wrap
            leftPadding: 12
            rightPadding: 12
            topPadding: 12
            bottomPadding: 12
            Accessible.name: root.label
            background: null
            // Enter types a line break; Tab moves on, as everywhere else.
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: Theme.white
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Material.accentColor : Theme.fieldOutline
        }
    }
    FontMetrics {
        id: metrics
        font: field.font
    }
    Label {
        objectName: "commentLabel"
        x: 8
        y: -height / 2
        leftPadding: 4
        rightPadding: 4
        text: root.label
        font.pixelSize: Theme.fontCaption
        color: field.activeFocus ? Material.accentColor : Theme.textHint
        background: Rectangle { color: root.labelBackground }
    }
}
