import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The navigation drawer (BuildModernDrawer). It lives inside the page that
// carries it, so a screen pushed on top covers it and it is still open when
// that screen closes. It moves itself up to the enclosing Page, so that it
// covers the page's header too. Place it in the page:
//
//   CustomDrawer { id: drawer; mailLink: MyApp.contactMailLink }
//
// open() / openFromKeyboard() / close(); `opened` tells whether it is open. Opening
// moves the keyboard focus to the first entry, as focusEntry() does for a
// page that shows again with the drawer still open; only a drawer opened
// from the keyboard frames it, so that no entry looks selected to a pointer
// user. Esc closes it and `closed` fires, so the page can put the focus back
// where it was.
Item {
    id: root
    objectName: "customDrawer"
    anchors.fill: parent
    z: 100

    property url mailLink
    property real position: 0
    readonly property bool opened: position > 0.5
    readonly property alias drawerState: drawerState
    readonly property real panelWidth: Math.min(304, root.width * 0.85)

    signal closed()

    function open() { openWith(Qt.OtherFocusReason) }
    function openFromKeyboard() { openWith(Qt.TabFocusReason) }
    function openWith(reason) {
        entryFocusReason = reason
        position = 1
    }
    function focusEntry() { entryRepeater.itemAt(0).forceActiveFocus(entryFocusReason) }
    property int entryFocusReason: Qt.OtherFocusReason
    function close() {
        if (position === 0)
            return
        position = 0
        closed()
    }

    visible: position > 0
    onOpenedChanged: if (opened) focusEntry()
    Behavior on position { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    Keys.onEscapePressed: close()

    Component.onCompleted: {
        let page = root.parent
        while (page && !(page instanceof Page))
            page = page.parent
        if (page)
            root.parent = page
    }

    BuildModernDrawer {
        id: drawerState
        mailLink: root.mailLink
        platform: MyApp.platform
    }

    // The scrim: a tap beside the panel closes the drawer. Screen readers
    // find it as a button that does the same.
    Rectangle {
        anchors.fill: parent
        color: Theme.black
        opacity: 0.45 * root.position
        MouseArea {
            objectName: "drawerScrim"
            anchors.fill: parent
            onClicked: root.close()
            Accessible.role: Accessible.Button
            Accessible.name: "Cerrar menú"
            Accessible.onPressAction: root.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "drawerPanel"
        Accessible.role: Accessible.Pane
        Accessible.name: "Menú de navegación"
        width: root.panelWidth
        height: root.height
        x: -width * (1 - root.position)
        // Tab goes round the drawer's entries, never to the screen beneath.
        Component.onCompleted: TabFence.enclose(panel)
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.bluePale }
            GradientStop { position: 1.0; color: Theme.white }
        }

        // Taps on empty parts of the panel must not reach the scrim.
        MouseArea { anchors.fill: parent }

        Flickable {
            anchors.fill: parent
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: content
                width: parent.width

                // Header: blue-to-purple band with the picture darkened over it.
                Item {
                    width: parent.width
                    height: 200
                    clip: true

                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: Theme.blue }
                            GradientStop { position: 1.0; color: Theme.purple }
                        }
                    }
                    Image {
                        id: picture
                        objectName: "drawerHeaderPicture"
                        anchors.fill: parent
                        source: drawerState.headerPicture
                        fillMode: Image.PreserveAspectCrop
                        cache: false
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: Theme.black
                        opacity: 0.3
                        visible: picture.status === Image.Ready
                    }
                    Column {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 20
                        spacing: 8
                        Label {
                            objectName: "drawerHeaderTitle"
                            width: parent.width
                            text: drawerState.headerTitle
                            color: Theme.white
                            font.pixelSize: Theme.fontScreenTitle
                            font.bold: true
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Label {
                            text: drawerState.subtitle
                            color: Qt.rgba(1, 1, 1, 0.8)
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                }

                Item { width: 1; height: 16 }

                Repeater {
                    id: entryRepeater
                    model: drawerState.entries
                    delegate: BuildDrawerItem {
                        required property var modelData
                        objectName: "drawerItem:" + modelData.route
                        x: 12
                        width: content.width - 24
                        iconName: modelData.icon
                        title: modelData.title
                        route: modelData.route
                    }
                }

                Item { width: 1; height: 8 }
                Rectangle {
                    x: 16
                    width: content.width - 32
                    height: 1
                    color: Theme.slateDivider
                }
                Item { width: 1; height: 16 }

                // Contact box.
                Rectangle {
                    x: 16
                    width: content.width - 32
                    height: contact.implicitHeight + 32
                    radius: Theme.radiusCard
                    color: Theme.slatePale

                    Column {
                        id: contact
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 4
                        Row {
                            spacing: 8
                            Icon {
                                name: "info_outline"
                                size: Theme.iconMedium
                                color: Theme.slateIcon
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Contacto"
                                font.bold: true
                                color: Theme.slateDark
                            }
                        }
                        AbstractButton {
                            id: emailLink
                            objectName: "drawerEmailLink"
                            padding: 4
                            leftPadding: 0
                            focusPolicy: Qt.StrongFocus
                            // Named as it reads; what it does goes in the description.
                            Accessible.name: "Email"
                            Accessible.description: "Escribir un email de contacto"
                            FocusRing { radiusOfRing: Theme.radiusSmall }
                            onClicked: drawerState.launchEmail()
                            contentItem: Label {
                                text: "Email"
                                color: Theme.blue
                                font.underline: true
                                font.pixelSize: Theme.fontBody
                            }
                        }
                    }
                }
                Item { width: 1; height: 24 }
            }
        }
    }
}
