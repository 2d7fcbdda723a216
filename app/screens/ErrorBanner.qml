import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// The last connection error: warning icon, the message as it came (wrapping), and a close mark.
// Screen readers read it out as an alert as soon as it shows.
Rectangle {
    id: banner

    property alias text: message.text

    signal closeClicked

    objectName: Names.errorBanner
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Theme.colors.errorBoxBackground
    border.width: Theme.borderWidth
    border.color: Theme.colors.errorBoxBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    onVisibleChanged: if (visible) Announcer.alert(banner)
    onTextChanged: if (visible) Announcer.alert(banner)

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignTop
            text: Icons.warning
            size: 16
            color: Theme.colors.errorText
        }
        Label {
            id: message

            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.colors.errorText
            Accessible.ignored: true
        }
        IconButton {
            objectName: Names.errorClose
            Layout.alignment: Qt.AlignTop
            name: Strings.actionClose
            glyph: Icons.close
            size: 16
            color: Theme.colors.errorText
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            onClicked: banner.closeClicked()
        }
    }
}
