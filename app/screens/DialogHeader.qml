import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// A dialog's header row: violet icon, title, and the close button at the right.
Item {
    id: header

    property string glyph
    property string title
    property string closeObjectName

    signal closeClicked

    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 12
        anchors.topMargin: 16
        spacing: 10

        Icon {
            text: header.glyph
            size: 24
            color: Theme.colors.accent
        }
        Label {
            Layout.fillWidth: true
            text: header.title
            elide: Text.ElideRight
            font.pixelSize: Theme.text.titleMedium.size
            font.weight: Font.DemiBold
            color: Theme.text.titleMedium.color
        }
        IconButton {
            objectName: header.closeObjectName
            name: Strings.actionClose
            glyph: Icons.close
            size: 20
            color: Theme.colors.mutedText
            onClicked: header.closeClicked()
        }
    }
}
