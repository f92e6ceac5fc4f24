import QtQuick
import QtQuick.Controls.Material
import Quilvo

// A Material icon by name ("shopping_cart", "settings", ...), drawn from the
// icon font built into the program.
Text {
    property string name
    property real size: Theme.icon

    text: name
    font.family: MyApp.iconFont
    font.pixelSize: size
    color: Material.foreground
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
