import QtQuick
import QtQuick.Controls
import Quilvo

// The decoration behind the floating buttons: a rounded rectangle (radius 16)
// with a gradient from orange (top left) to pink (bottom right) and a soft
// orange shadow 6 units below, blurred by 12. The button placed inside draws
// no background and no elevation of its own. Sized by its content.
// While the window's message bar shows, the button rises above it (as the
// toolkit's own floating buttons do) and settles back when the bar hides.
//
//   FabDecoration {
//       ToolButton { background: null; ... }
//   }
Item {
    id: root
    // Drawing only: the button inside carries the name, and screen readers
    // pass over the decoration; the name only labels it in inspection tools.
    Accessible.ignored: true
    Accessible.name: "Fondo del botón flotante"

    default property alias content: holder.data
    readonly property int radius: Theme.radiusFloating
    readonly property color startColor: Theme.orangeSoft
    readonly property color endColor: Theme.pink
    readonly property color shadowColor: Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.3)
    readonly property int shadowOffsetY: 6
    readonly property int shadowBlur: 12

    readonly property real messageBarLift: {
        const window = ApplicationWindow.window
        return window && window.messageBarClearance ? window.messageBarClearance : 0
    }
    transform: Translate {
        y: -root.messageBarLift
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 56
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 56

    // Drawn with a 2D canvas: it can do a diagonal gradient and a blurred
    // shadow on every scene-graph backend, the software one included.
    Canvas {
        id: canvas
        readonly property int margin: root.shadowBlur + root.shadowOffsetY
        x: -margin
        y: -margin
        width: root.width + 2 * margin
        height: root.height + 2 * margin
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = root.width, h = root.height, r = Math.min(root.radius, w / 2, h / 2)
            if (w <= 0 || h <= 0)
                return
            ctx.translate(margin, margin)
            const gradient = ctx.createLinearGradient(0, 0, w, h)
            gradient.addColorStop(0, root.startColor)
            gradient.addColorStop(1, root.endColor)
            ctx.fillStyle = gradient
            ctx.shadowColor = root.shadowColor
            ctx.shadowOffsetX = 0
            ctx.shadowOffsetY = root.shadowOffsetY
            ctx.shadowBlur = root.shadowBlur
            ctx.beginPath()
            ctx.roundedRect(0, 0, w, h, r, r)
            ctx.fill()
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
