import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// The home screen's column, top to bottom: title, connection button, status and hint, error
// banner, connected time, server, and the two buttons that open the dialogs.
ColumnLayout {
    id: column

    required property HomeViewModel model
    readonly property alias importButton: importButton
    readonly property alias settingsButton: settingsButton

    signal importClicked
    signal settingsClicked

    spacing: 0

    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: 8

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.bolt
            size: 28
            color: Theme.colors.accent
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Ostrivel"
            font.pixelSize: 22
            font.weight: Font.Bold
            font.letterSpacing: -0.5
            color: Theme.colors.accent
        }
    }
    ConnectionButton {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 32
        model: column.model
    }
    Label {
        objectName: Names.statusText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        text: column.model.statusText
        font.pixelSize: 20
        font.weight: Font.Bold
        color: column.model.statusTextInStatusColor ? column.model.statusColor : Theme.colors.onSurface
    }
    StyledLabel {
        objectName: Names.hintText
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: column.model.hintText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textStyle: Theme.text.bodySmall
    }
    ErrorBanner {
        Layout.fillWidth: true
        Layout.topMargin: 16
        visible: column.model.showError
        text: column.model.errorMessage
        onCloseClicked: column.model.clearError()
    }
    TimeBox {
        Layout.fillWidth: true
        Layout.topMargin: 16
        visible: column.model.showTime
        text: column.model.timeText
    }
    ServerBox {
        Layout.fillWidth: true
        Layout.topMargin: 16
        visible: column.model.showServer
        model: column.model
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 24
        spacing: 12

        IconOutlinedButton {
            id: importButton

            objectName: Names.importButton
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            glyph: Icons.download
            text: Strings.import_
            onClicked: column.importClicked()
        }
        IconOutlinedButton {
            id: settingsButton

            objectName: Names.settingsButton
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            glyph: Icons.settings
            text: Strings.settings
            onClicked: column.settingsClicked()
        }
    }
}
