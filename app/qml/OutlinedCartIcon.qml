import QtQuick
import Quilvo

// A shopping cart drawn in outline (handle, basket and two wheels as strokes),
// for the places that want the outlined look: the icon font only has the
// filled glyph. Square, `size` wide, stroked in `color`.
Canvas {
    id: root
    property real size: Theme.icon
    property color color: Theme.black

    implicitWidth: size
    implicitHeight: size
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const s = Math.min(width, height) / 24   // drawn on a 24-unit grid
        if (s <= 0)
            return
        ctx.scale(s, s)
        ctx.strokeStyle = root.color
        ctx.lineWidth = 1.8
        ctx.lineJoin = "round"
        ctx.lineCap = "round"
        // Handle, then the basket: a trapezoid open at the handle's end.
        ctx.beginPath()
        ctx.moveTo(2, 3)
        ctx.lineTo(4.6, 3)
        ctx.lineTo(7.4, 14.5)
        ctx.lineTo(18.2, 14.5)
        ctx.lineTo(20.8, 6.5)
        ctx.lineTo(5.5, 6.5)
        ctx.stroke()
        // The bar from the basket down to the wheels.
        ctx.beginPath()
        ctx.moveTo(7.4, 14.5)
        ctx.lineTo(6.4, 17.5)
        ctx.lineTo(18.5, 17.5)
        ctx.stroke()
        for (const x of [8.2, 17]) {
            ctx.beginPath()
            ctx.arc(x, 20.3, 1.5, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
}
