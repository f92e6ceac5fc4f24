import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The settings screen's report dialogs: success (green check, monospaced
// report) or error (red icon, title "Error en Restauración"). One "OK"
// button; with `resetOnOk` it resets the navigation, otherwise it only
// closes. A click outside or Esc closes it without any action.
DialogFrame {
    id: root
    property bool success: true
    property string titleText
    property string message
    property bool resetOnOk: false

    readonly property color accent: success ? Theme.green : Theme.red

    function show(isSuccess, title, text, reset) {
        success = isSuccess
        titleText = title
        message = text
        resetOnOk = reset
        open()
    }

    // Drawn by the header below; the title names the dialog for screen readers.
    title: titleText
    maximumWidth: 560
    frameRadius: Theme.radiusSection
    height: Math.min(parent ? parent.height - 48 : 560, implicitHeight)

    header: RowLayout {
        spacing: 12
        Item { width: 12 }
        Rectangle {
            Layout.topMargin: 20
            width: 40
            height: 40
            radius: Theme.radiusSquare
            color: root.success ? Theme.greenPale : Theme.redPale
            Icon {
                anchors.centerIn: parent
                name: root.success ? "check_circle" : "error"
                color: root.accent
            }
        }
        Label {
            objectName: "reportDialogTitle"
            Layout.topMargin: 20
            Layout.fillWidth: true
            text: root.titleText
            color: root.accent
            font.pixelSize: Theme.fontLarge
            font.bold: true
            wrapMode: Text.Wrap
        }
    }

    contentItem: ScrollView {
        implicitHeight: Math.min(messageText.implicitHeight, 420)
        // Only the height scrolls: the text wraps to the dialog's width.
        contentWidth: availableWidth
        clip: true
        Label {
            id: messageText
            objectName: "reportDialogText"
            width: root.availableWidth
            wrapMode: Text.Wrap
            text: root.message
            textFormat: Text.PlainText
            font.family: root.success ? "monospace" : font.family
            font.pixelSize: root.success ? 12 : 14
            lineHeight: root.success ? 1.4 : 1.0
            Accessible.role: Accessible.StaticText
            Accessible.name: root.message
        }
    }

    footer: DialogButtons {
        background: null
        Button {
            id: okButton
            objectName: "reportDialogOk"
            text: "OK"
            Accessible.role: Accessible.Button
            Accessible.name: "OK"
            background: Rectangle {
                implicitWidth: 88
                implicitHeight: 40
                radius: Theme.radiusSquare
                color: root.accent
                border.width: okButton.visualFocus ? 2 : 0
                border.color: Qt.darker(root.accent, 1.5)
            }
            contentItem: Label {
                text: okButton.text
                color: Theme.white
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                root.close()
                if (root.resetOnOk) MyApp.navigator.resetToRoot()
            }
        }
    }
    onOpened: okButton.forceActiveFocus()
}
