import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quilvo

// The settings screen (route "/settings"): the business name and the
// drawer's picture, the ZIP backup and the restore. SettingsScreenState keeps
// the state and runs the work; this file lays it out.
Page {
    id: root
    objectName: "settingsScreen"
    title: "Ajustes"
    Accessible.name: title
    property var routeArguments

    readonly property alias state: settingsState
    readonly property alias reportDialog: dialog

    SettingsScreenState {
        id: settingsState
        platform: MyApp.platform
        onMessageRequested: (text, kind) => MyApp.showMessage(text, kind)
        onCloseRequested: MyApp.navigator.pop()
        onErrorDialogRequested: message => dialog.show(false, "Error en Restauración", message, false)
        onSuccessDialogRequested: (title, message, reset) => dialog.show(true, title, message, reset)
    }
    Connections {
        target: MyApp
        function onAutomaticBackupWritten() { settingsState.reloadAutomaticBackupLine() }
    }
    // Reports stop as soon as the screen starts leaving.
    StackView.onDeactivating: settingsState.displayed = false
    StackView.onActivating: settingsState.displayed = true

    focus: true
    Keys.onEscapePressed: MyApp.navigator.pop()

    background: Rectangle { color: Theme.settingsBackground }

    header: ScreenHeader {
        title: "Ajustes"
        fill: Theme.white
    }

    ScrollView {
        id: body
        objectName: "settingsBody"
        anchors.fill: parent
        contentWidth: availableWidth
        // The column's margin of 20 on every side.
        contentHeight: column.implicitHeight + 40
        opacity: 0
        NumberAnimation on opacity {
            from: 0
            to: 1
            duration: 800
            easing.type: Easing.InOutQuad
        }
        // Tab and a screen reader's moves bring the focused field or button into
        // view, with the whole section it belongs to when that fits.
        FocusInView { flickable: body.contentItem as Flickable; wholeUnder: column }

        ColumnLayout {
            id: column
            objectName: "settingsColumn"
            width: body.availableWidth - 40
            x: 20
            y: 20
            spacing: Theme.spacingSection

            SettingsSection {
                objectName: "businessSection"
                iconName: "storefront"
                title: "Configuración del Negocio"

                Label {
                    text: "Nombre del Negocio"
                    font.pixelSize: Theme.fontCaption
                    color: Theme.slateLabel
                }
                TextField {
                    id: nameField
                    objectName: "businessNameField"
                    Layout.fillWidth: true
                    text: settingsState.businessName
                    onTextEdited: settingsState.businessName = text
                    leftPadding: 44
                    topPadding: 12
                    bottomPadding: 12
                    verticalAlignment: TextInput.AlignVCenter
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Nombre del Negocio"
                    background: Rectangle {
                        radius: Theme.radiusCard
                        color: Theme.fieldFill
                        border.color: nameField.activeFocus ? Theme.blue : Theme.divider
                    }
                    Icon {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "business"
                        size: Theme.iconLarge
                        color: Theme.slateHint
                    }
                }

                Rectangle {
                    id: preview
                    objectName: "picturePreview"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 120
                    radius: Theme.radiusCard
                    color: settingsState.hasPicture ? Theme.none : Theme.fieldFill
                    border.color: settingsState.hasPicture ? Theme.none : Theme.divider
                    Accessible.role: Accessible.Graphic
                    Accessible.name: settingsState.hasPicture ? "Imagen de fondo seleccionada" : "Sin imagen seleccionada"

                    // The picture's soft shadow, around and a little below it.
                    Canvas {
                        readonly property int margin: 16
                        objectName: "pictureShadow"
                        x: -margin
                        y: -margin
                        width: parent.width + 2 * margin
                        height: parent.height + 2 * margin
                        visible: picture.visible && picture.status === Image.Ready
                        onWidthChanged: requestPaint()
                        onHeightChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.translate(margin, margin)
                            ctx.fillStyle = Theme.white
                            ctx.shadowColor = Qt.rgba(0, 0, 0, 0.18)
                            ctx.shadowOffsetY = 4
                            ctx.shadowBlur = 10
                            ctx.beginPath()
                            ctx.roundedRect(0, 0, preview.width, preview.height, preview.radius, preview.radius)
                            ctx.fill()
                        }
                    }
                    Image {
                        id: picture
                        objectName: "pictureImage"
                        anchors.fill: parent
                        clip: true
                        visible: settingsState.hasPicture
                        source: settingsState.pictureUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    // The picture's rounded corners: the card's white over
                    // what lies outside them (a 2D canvas draws this on every
                    // scene-graph backend).
                    Canvas {
                        objectName: "pictureCorners"
                        anchors.fill: parent
                        visible: picture.visible && picture.status === Image.Ready
                        onWidthChanged: requestPaint()
                        onHeightChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.fillStyle = Theme.white
                            ctx.fillRule = Qt.OddEvenFill
                            ctx.beginPath()
                            ctx.rect(0, 0, width, height)
                            ctx.roundedRect(0, 0, width, height, preview.radius, preview.radius)
                            ctx.fill()
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        visible: !settingsState.hasPicture
                        spacing: 6
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "image"
                            size: 40
                            color: Theme.textFaint
                        }
                        Label {
                            objectName: "noPictureLabel"
                            text: "Sin imagen seleccionada"
                            color: Theme.textFaint
                        }
                    }
                }

                SettingsActionButton {
                    objectName: "pickImageButton"
                    fill: Theme.purple
                    iconName: "image"
                    label: "Seleccionar Imagen de Fondo"
                    onClicked: settingsState.pickImage()
                }
                SettingsActionButton {
                    objectName: "saveSettingsButton"
                    fill: Theme.green
                    iconName: "save"
                    label: "Guardar Configuración"
                    onClicked: settingsState._saveSettings()
                }
            }

            SettingsSection {
                objectName: "databaseSection"
                iconName: "storage"
                title: "Gestión de Base de Datos"

                SettingsActionButton {
                    objectName: "backupButton"
                    fill: Theme.blue
                    iconName: "backup"
                    label: "Crear Backup (ZIP Completo)"
                    isLoading: settingsState.busy
                    onClicked: settingsState.backupBrimloDatabase()
                }
                SettingsActionButton {
                    objectName: "restoreButton"
                    fill: Theme.orange
                    iconName: "restore"
                    label: "Recuperar DB desde ZIP"
                    isLoading: settingsState.busy
                    onClicked: settingsState.restoreBrimloDatabase()
                }

                Rectangle {
                    objectName: "infoBox"
                    Layout.fillWidth: true
                    implicitHeight: info.implicitHeight + 32
                    radius: Theme.radiusCard
                    color: Theme.bluePale
                    border.color: Theme.blueBorder
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Información Importante"

                    ColumnLayout {
                        id: info
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        RowLayout {
                            spacing: 8
                            Icon { name: "info"; color: Theme.blueDark; size: Theme.iconLarge }
                            Label {
                                text: "Información Importante"
                                color: Theme.blueDeep
                                font.pixelSize: Theme.fontEmphasis
                                font.bold: true
                            }
                        }
                        Repeater {
                            // The automatic copy's line once the folder has been read.
                            model: ["Los backups se guardan en la carpeta Documentos",
                                    "El restore reemplaza toda la base de datos actual",
                                    "La app se reiniciará automáticamente después del restore"]
                                   .concat(settingsState.automaticBackupLine ? [settingsState.automaticBackupLine] : [])
                            RowLayout {
                                id: infoRow
                                required property string modelData
                                Layout.fillWidth: true
                                spacing: 10
                                // Centred on the first line, however the text wraps.
                                Rectangle {
                                    objectName: "infoDot"
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: (lineMetrics.height - height) / 2
                                    width: 6
                                    height: 6
                                    radius: 3
                                    color: Theme.blue
                                }
                                FontMetrics {
                                    id: lineMetrics
                                    font: lineText.font
                                }
                                Label {
                                    id: lineText
                                    objectName: "infoLine"
                                    Layout.fillWidth: true
                                    text: infoRow.modelData
                                    color: Theme.navy
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ReportDialog {
        id: dialog
        objectName: "reportDialog"
    }
}
