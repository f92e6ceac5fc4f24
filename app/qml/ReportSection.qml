import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// One block of the reports screen: a white card with its title, its
// one-sentence description (also its accessible description) and what it
// holds beneath them.
//
//   ReportSection { title: "¿Cuándo se vende?"; description: state.hourGridDescription; Grid { ... } }
Rectangle {
    id: section
    property string title
    property string description
    default property alias content: holder.data

    Layout.fillWidth: true
    implicitHeight: holder.implicitHeight + 2 * Theme.pageMargin
    radius: Theme.radiusCard
    color: Theme.white
    border.color: Theme.cardBorder
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.description: description

    Column {
        id: holder
        x: Theme.pageMargin
        y: Theme.pageMargin
        width: section.width - 2 * Theme.pageMargin
        spacing: Theme.spacing
        Label {
            text: section.title
            font.pixelSize: Theme.fontSectionTitle
            font.bold: true
            color: Theme.textPrimary
        }
        Label {
            objectName: "sectionDescription"
            width: parent.width
            text: section.description
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSmall
            color: Theme.textSecondary
        }
    }
}
