import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// The last connection error: warning icon, the message as it came (wrapping), and a close mark.
Rectangle {
    id: banner

    property alias text: message.text

    signal closeClicked

    objectName: Names.errorBanner
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: "#FEF2F2"
    border.width: 1
    border.color: "#FECACA"

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignTop
            text: Icons.warning
            size: 16
            color: "#DC2626"
        }
        Label {
            id: message

            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#DC2626"
        }
        IconButton {
            objectName: Names.errorClose
            Layout.alignment: Qt.AlignTop
            name: "Close"
            glyph: Icons.close
            size: 16
            color: "#DC2626"
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            onClicked: banner.closeClicked()
        }
    }
}
