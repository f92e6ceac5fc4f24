import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// Shown instead of the main window when start-up fails: what failed, the
// file, how to get the data back. `failure` is a StartUpError. Closing it
// (the button, Enter, Esc or the window's own close) ends the program.
ApplicationWindow {
    id: window
    objectName: "startUpErrorWindow"
    required property StartUpError failure

    title: MyApp.title
    width: 560
    height: Math.max(320, content.implicitHeight + 48)
    minimumWidth: 420
    visible: true

    ColumnLayout {
        id: content
        anchors.fill: parent
        Accessible.role: Accessible.AlertMessage
        Accessible.name: window.failure.heading
        anchors.margins: 24
        spacing: 12

        RowLayout {
            spacing: 12
            Icon {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                name: "error_outline"
                color: Theme.red
                size: 36
            }
            Label {
                objectName: "errorHeading"
                Layout.fillWidth: true
                text: window.failure.heading
                font.pixelSize: Theme.fontSectionTitle
                font.bold: true
                wrapMode: Text.Wrap
            }
        }
        Label {
            objectName: "errorMessage"
            Layout.fillWidth: true
            text: window.failure.message
            wrapMode: Text.Wrap
        }
        TextEdit {
            objectName: "errorFile"
            Layout.fillWidth: true
            visible: text !== ""
            text: window.failure.filePath
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: "monospace"
            font.bold: true
            color: Material.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: "Archivo: " + text
        }
        Label {
            objectName: "errorAdvice"
            Layout.fillWidth: true
            text: window.failure.advice
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "errorDetail"
            Layout.fillWidth: true
            text: window.failure.detail
            color: Theme.textHint
            font.pixelSize: Theme.fontCaption
            wrapMode: Text.Wrap
        }
        Item { Layout.fillHeight: true }
        Button {
            id: closeButton
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Cerrar"
            flat: true
            font.capitalization: Font.MixedCase
            focus: true
            Accessible.name: text
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: window.close()
            FocusRing { radiusOfRing: Theme.radiusSmall }
        }
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }
}
