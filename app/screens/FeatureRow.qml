import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// One line of the setup view's list: a violet icon on a faintly tinted tile, a title above its
// description.
RowLayout {
    id: row

    required property string icon
    required property string title
    required property string description

    Layout.fillWidth: true
    spacing: 14

    Rectangle {
        implicitWidth: 44
        implicitHeight: 44
        radius: 12
        color: Theme.colors.accentTint

        Icon {
            anchors.centerIn: parent
            text: row.icon
            size: 22
            color: Theme.colors.accent
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Label {
            Layout.fillWidth: true
            text: row.title
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.colors.mainText
        }
        Label {
            Layout.fillWidth: true
            text: row.description
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.colors.mutedText
        }
    }
}
