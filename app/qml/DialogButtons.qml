import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A dialog's button row without a fill of its own, which would cut the frame
// that the dialog's background draws.
//
//   footer: DialogButtons { Button { ... } }
DialogButtonBox {
    background: Item { implicitHeight: 52 }
}
