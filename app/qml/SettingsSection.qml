import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilvo

// A section card of the settings screen: flat, thin light grey border,
// radius 20, 24 inside; a header row (white icon on a small blue gradient
// square, title in dark slate grey, 20 bold, at most two lines) and the
// section's content 24 below it.
Rectangle {
    id: root
    property string iconName
    property string title
    default property alias content: column.data

    Layout.fillWidth: true
    implicitHeight: layout.implicitHeight + 48
    radius: Theme.radiusSection
    color: Theme.white
    border.color: Theme.sectionBorder

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: Theme.spacingSection
        spacing: Theme.spacingSection
        RowLayout {
            spacing: 12
            Rectangle {
                width: 40
                height: 40
                radius: Theme.radiusSquare
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.blueLight }
                    GradientStop { position: 1; color: Theme.blueDark }
                }
                Icon { anchors.centerIn: parent; name: root.iconName; color: Theme.white; size: Theme.iconLarge }
            }
            Label {
                Layout.fillWidth: true
                text: root.title
                color: Theme.slate
                font.pixelSize: Theme.fontSectionTitle
                font.bold: true
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: root.title
            }
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
