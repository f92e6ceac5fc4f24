import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// One sale on the sales screen: a card that can be swiped away sideways
// (either way), revealing a red band with a white bin at its right end.
// `deleted` fires once the swipe has completed; the screen then deletes the
// sale. Enters by fading in while moving up 50 px, over 300 ms plus 100 ms
// per position before it.
SwipeDelegate {
    id: card

    required property int index
    required property string saleId
    required property var itemLines
    required property var itemNames
    required property var itemQuantities
    required property string moreItems
    required property string spokenText
    required property string comment
    required property string dateText
    required property string revenueText

    signal deleted(string saleId)

    // Colour pairs for the bag square, by position; the first colour also draws the amount.
    readonly property color firstColour: [Theme.blue, Theme.green, Theme.orange, Theme.purple][((index % 4) + 4) % 4]
    readonly property color secondColour: [Theme.blueLight, Theme.greenLight, Theme.coral, Theme.pink][((index % 4) + 4) % 4]

    objectName: "saleCard_" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    // The same inner margin on every side of every card, whatever its lines:
    // the bag square never touches the edge of a one-line card.
    readonly property int innerMargin: 14
    topInset: 6
    bottomInset: 6
    leftInset: 0
    rightInset: 0
    leftPadding: innerMargin
    rightPadding: innerMargin
    topPadding: topInset + innerMargin
    bottomPadding: bottomInset + innerMargin

    // Each card enters 100 ms slower than the one above it. The list builds
    // cards as they scroll into view, so the stagger stops growing after the
    // first screenful: a card far down a long ledger would otherwise take
    // tens of seconds to appear.
    readonly property int entryDuration: 300 + 100 * Math.min(card.index, 12)

    // Whether this card plays the entrance, read once when the card is made:
    // a card that a filter, a load or a scroll brings in later just appears.
    property bool playEntrance: true
    Component.onCompleted: {
        if (playEntrance) {
            entrance.start()
        } else {
            opacity = 1
            shift.y = 0
        }
    }

    opacity: 0
    transform: Translate { id: shift; y: 50 }
    ParallelAnimation {
        id: entrance
        NumberAnimation { target: card; property: "opacity"; to: 1; duration: card.entryDuration; easing.type: Easing.OutCubic }
        NumberAnimation { target: shift; property: "y"; to: 0; duration: card.entryDuration; easing.type: Easing.OutCubic }
    }

    swipe.onCompleted: card.deleted(card.saleId)

    // Keyboard: Tab reaches the card, Enter or Space opens it, Delete deletes
    // it (the swipe's counterpart).
    focusPolicy: Qt.StrongFocus
    Keys.onDeletePressed: card.deleted(card.saleId)
    // A screen reader's "Eliminar" does what Delete does.
    readonly property var accessibleActions: ["Eliminar"]
    function doAccessibleAction(name) { if (name === "Eliminar") card.deleted(card.saleId) }
    FocusRing { radiusOfRing: Theme.radiusCard; anchors.topMargin: card.topInset - 2; anchors.bottomMargin: card.bottomInset - 2 }

    // A screen reader reads the card as one sentence: date, lines, total.
    Accessible.role: Accessible.ListItem
    Accessible.name: card.spokenText
    Accessible.description: card.comment

    component DeleteBand: Rectangle {
        width: card.width
        height: card.height - 12
        y: 6
        radius: Theme.radiusCard
        color: Theme.red
        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            color: Theme.white
        }
    }
    swipe.left: DeleteBand {}
    swipe.right: DeleteBand {}

    background: Rectangle {
        radius: Theme.radiusCard
        color: Theme.white
        border.color: Theme.cardBorder
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            objectName: "bagSquare"
            Layout.alignment: Qt.AlignVCenter
            width: 48
            height: 48
            radius: Theme.radiusCard
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: card.firstColour }
                GradientStop { position: 1; color: card.secondColour }
            }
            Icon { anchors.centerIn: parent; name: "shopping_bag"; color: Theme.white }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            // A line is the product's name, " x" and the quantity: a long name
            // is cut short, the quantity always stays in view. It is read out
            // whole ("café x2"), as it reads on the screen.
            Repeater {
                model: card.itemLines
                Item {
                    id: line
                    required property int index
                    required property string modelData
                    objectName: "itemLine"
                    Layout.fillWidth: true
                    implicitHeight: itemName.implicitHeight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: line.modelData
                    Label {
                        id: itemName
                        objectName: "itemName"
                        Accessible.ignored: true
                        width: Math.min(implicitWidth, line.width - itemQuantity.implicitWidth)
                        text: card.itemNames[line.index]
                        font.bold: true
                        font.pixelSize: Theme.fontBody
                        elide: Text.ElideRight
                    }
                    Label {
                        id: itemQuantity
                        objectName: "itemQuantity"
                        Accessible.ignored: true
                        x: itemName.width
                        text: card.itemQuantities[line.index]
                        font.bold: true
                        font.pixelSize: Theme.fontBody
                    }
                }
            }
            Label {
                visible: card.moreItems !== ""
                text: card.moreItems
                font.italic: true
                font.pixelSize: Theme.fontCaption
                color: Theme.textFaint
            }
            Label {
                objectName: "commentBox"
                visible: card.comment !== ""
                Layout.topMargin: 4
                Layout.fillWidth: true
                topPadding: 4
                bottomPadding: 4
                leftPadding: 8
                rightPadding: 8
                text: card.comment
                font.pixelSize: Theme.fontCaption
                color: Theme.textHint
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                background: Rectangle { radius: 6; color: Theme.fieldFill }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
            Rectangle {
                Layout.alignment: Qt.AlignRight
                implicitWidth: dateLabel.implicitWidth + 16
                implicitHeight: dateLabel.implicitHeight + 6
                radius: height / 2
                color: Theme.chipFill
                Label {
                    id: dateLabel
                    anchors.centerIn: parent
                    text: card.dateText
                    font.pixelSize: Theme.fontCaption
                }
            }
            Label {
                Layout.alignment: Qt.AlignRight
                text: card.revenueText
                font.bold: true
                font.pixelSize: Theme.fontEmphasis
                color: card.firstColour
            }
        }
    }
}
