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

    background: Rectangle { color: "#F7F8FA" }

    header: ToolBar {
        Material.background: "white"
        Material.foreground: "#212121"
        Material.elevation: 0
        height: 64
        IconButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            label: "Volver"
            onClicked: MyApp.navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "Ajustes"
            font.pixelSize: 28
            font.bold: true
        }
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

        ColumnLayout {
            id: column
            objectName: "settingsColumn"
            width: body.availableWidth - 40
            x: 20
            y: 20
            spacing: 24

            SettingsSection {
                objectName: "businessSection"
                iconName: "storefront"
                title: "Configuración del Negocio"

                Label {
                    text: "Nombre del Negocio"
                    font.pixelSize: 12
                    color: "#607D8B"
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
                        radius: 12
                        color: "#F5F5F5"
                        border.color: nameField.activeFocus ? "#1E88E5" : "#E0E0E0"
                    }
                    Icon {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "business"
                        size: 22
                        color: "#78909C"
                    }
                }

                Rectangle {
                    id: preview
                    objectName: "picturePreview"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 120
                    radius: 12
                    color: settingsState.hasPicture ? "transparent" : "#F5F5F5"
                    border.color: settingsState.hasPicture ? "transparent" : "#E0E0E0"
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
                            ctx.fillStyle = "white"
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
                            ctx.fillStyle = "white"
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
                            color: "#9E9E9E"
                        }
                        Label {
                            objectName: "noPictureLabel"
                            text: "Sin imagen seleccionada"
                            color: "#9E9E9E"
                        }
                    }
                }

                SettingsActionButton {
                    objectName: "pickImageButton"
                    fill: "#8E24AA"
                    iconName: "image"
                    label: "Seleccionar Imagen de Fondo"
                    onClicked: settingsState.pickImage()
                }
                SettingsActionButton {
                    objectName: "saveSettingsButton"
                    fill: "#43A047"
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
                    fill: "#1E88E5"
                    iconName: "backup"
                    label: "Crear Backup (ZIP Completo)"
                    isLoading: settingsState.busy
                    onClicked: settingsState.backupBrimloDatabase()
                }
                SettingsActionButton {
                    objectName: "restoreButton"
                    fill: "#FB8C00"
                    iconName: "restore"
                    label: "Recuperar DB desde ZIP"
                    isLoading: settingsState.busy
                    onClicked: settingsState.restoreBrimloDatabase()
                }

                Rectangle {
                    objectName: "infoBox"
                    Layout.fillWidth: true
                    implicitHeight: info.implicitHeight + 32
                    radius: 12
                    color: "#E3F2FD"
                    border.color: "#90CAF9"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Información Importante"

                    ColumnLayout {
                        id: info
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        RowLayout {
                            spacing: 8
                            Icon { name: "info"; color: "#1565C0"; size: 22 }
                            Label {
                                text: "Información Importante"
                                color: "#0D47A1"
                                font.pixelSize: 16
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
                                    color: "#1E88E5"
                                }
                                FontMetrics {
                                    id: lineMetrics
                                    font: lineText.font
                                }
                                Label {
                                    id: lineText
                                    objectName: "infoLine"
                                    Layout.fillWidth: true
                                    text: modelData
                                    color: "#1A237E"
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
