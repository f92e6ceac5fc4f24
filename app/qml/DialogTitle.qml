import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quilvo

// A dialog's title drawn as plain text: the toolkit's own title fills a strip
// of its own, which would cut the frame that the dialog's background draws.
//
//   header: DialogTitle { text: dialog.title }
Label {
    padding: 24
    bottomPadding: 0
    font.bold: true
    font.pixelSize: Theme.fontEmphasis
    elide: Label.ElideRight
}
