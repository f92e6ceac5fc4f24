import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The news screen (route "/notifications"): a spinner while the news
// document downloads, then its text in a card, rendered as GitHub-flavoured
// Markdown by Qt itself. The text can be selected; links are drawn but a
// click on one does nothing (no handler is connected).
Page {
    id: root
    objectName: "notificationsScreen"
    title: "Novedades"
    Accessible.name: title
    property var routeArguments

    readonly property alias state: news

    NotificationsScreenState {
        id: news
        url: MyApp.newsUrl
        Component.onCompleted: getUpdates()
    }

    Shortcut {
        sequence: "Esc"
        onActivated: MyApp.navigator.pop()
    }
    // The text takes Esc before the shortcut sees it.
    Keys.onEscapePressed: MyApp.navigator.pop()

    background: Rectangle { color: Theme.pageBackground }

    header: ScreenHeader { title: "Novedades" }

    BusyIndicator {
        objectName: "newsSpinner"
        anchors.centerIn: parent
        running: news.loading
        visible: running
        Accessible.name: "Cargando novedades"
    }

    Rectangle {
        objectName: "newsCard"
        visible: !news.loading
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 820)
        height: Math.min(parent.height - 32, document.implicitHeight + 2 * 16)
        radius: Theme.radiusCard
        color: Theme.white
        border.color: Theme.cardBorder

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.margins: 16
            clip: true
            contentWidth: width
            contentHeight: document.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            TextEdit {
                id: document
                objectName: "newsText"
                width: scroller.width
                padding: 16
                text: news.markdown
                textFormat: TextEdit.MarkdownText
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                wrapMode: TextEdit.Wrap
                color: Material.foreground
                selectionColor: Material.accentColor
                selectedTextColor: Theme.white
                font.pixelSize: Theme.fontBody
                activeFocusOnTab: true
                // Read out as what it shows, as a label is; the app bar names the screen.
                Accessible.role: Accessible.StaticText
                Accessible.name: getText(0, length)
            }
        }
    }
}
